# Writes SITE/make/site-files.txt: the path of every file of the site, one
# a line, sorted, the list itself among them. cmake -DSITE=DIR -P site-list.cmake
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(APPEND files make/site-files.txt)
list(REMOVE_DUPLICATES files)
list(SORT files)
list(JOIN files "\n" text)
file(WRITE ${SITE}/make/site-files.txt.part "${text}\n")
file(RENAME ${SITE}/make/site-files.txt.part ${SITE}/make/site-files.txt)
