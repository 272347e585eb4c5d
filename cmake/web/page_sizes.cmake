# Writes into the page PAGE (in place) the sizes of the files it loads from
# DIR (intro.wasm, loader, apocalyp.669), as "NAME=BYTES" words in its
# <meta name="loader-file-sizes">: its progress line tells how much of each
# has come, also from a server that sends them compressed.
file(READ ${PAGE} page)
set(marker "<meta name=\"loader-file-sizes\" content=\"\">")
string(FIND "${page}" "${marker}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE}: no ${marker}")
endif()
set(sizes)
foreach(name intro.wasm loader apocalyp.669)
  file(SIZE ${DIR}/${name} bytes)
  list(APPEND sizes "${name}=${bytes}")
endforeach()
list(JOIN sizes " " sizes)
string(REPLACE "${marker}" "<meta name=\"loader-file-sizes\" content=\"${sizes}\">" page "${page}")
file(WRITE ${PAGE} "${page}")
