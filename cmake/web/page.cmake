# The page's build, included by the top CMakeLists.txt under emcmake (the
# preset web; scripts/build-web.sh sets it up):
#   emcmake cmake --preset web [-B DIR -DLOADER_NATIVE_BUILD=NATIVE -DLOADER_WEB_SITE=SITE -DLOADER_WEB_OUT=OUT]
# It makes the site, the page's files that are the same for every board (the
# page, its script, style and service worker, the program intro.js and
# intro.wasm, with their compressed copies), and reads no board: a board's
# page is the site and the board's own files beside it, which the board kit
# writes (loader-board page). For the sample it runs the native build's kit
# into OUT. Its programs are WebAssembly, so the programs the build runs (the
# font generator, the kit) come from a native build of this tree. libxmp is
# built from Debian's source package. The site holds the make page too
# (make.html, make/), with the board kit compiled for it (kit.wasm), over
# zlib, libpng and brotli built from Debian's source packages.
set(LOADER_NATIVE_BUILD "" CACHE PATH "a native build of this tree, whose host tools the page's build runs")
set(LOADER_WEB_SITE ${LOADER_NATIVE_BUILD}/web-site CACHE PATH
    "where the site goes (the native build's kit makes boards' pages from it, by default)")
set(LOADER_WEB_OUT ${CMAKE_BINARY_DIR}/page CACHE PATH "where the sample's page goes")
if(NOT EXISTS "${LOADER_NATIVE_BUILD}/host-tools.cmake")
  message(FATAL_ERROR "LOADER_NATIVE_BUILD (${LOADER_NATIVE_BUILD}) names no configured native build of this tree "
                      "(scripts/build-web.sh makes one)")
endif()
include(${LOADER_NATIVE_BUILD}/host-tools.cmake)
load_cache(${LOADER_NATIVE_BUILD} READ_WITH_PREFIX host_ XXHASH_INCLUDEDIR)
# The native build configured anew: so is the page.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LOADER_NATIVE_BUILD}/CMakeCache.txt)

# The program goes into the site.
set(LOADER_DIST_DIR ${LOADER_WEB_SITE})

include(${CMAKE_CURRENT_LIST_DIR}/libxmp.cmake)
# What the board kit links, for the make page's own kit (tools/board/web).
include(${CMAKE_CURRENT_LIST_DIR}/kit-deps.cmake)
# The voice of the page that makes a board.
include(${CMAKE_CURRENT_LIST_DIR}/espeak-ng.cmake)

# xxHash for the frame fingerprint: Debian's header, the one the native build
# found, with the library's code compiled in (XXH_INLINE_ALL). The header is
# copied alone into the build, so no other system header reaches the page.
if(NOT EXISTS "${host_XXHASH_INCLUDEDIR}/xxhash.h")
  message(FATAL_ERROR "no xxhash.h in the native build's libxxhash (${host_XXHASH_INCLUDEDIR}): install libxxhash-dev")
endif()
configure_file(${host_XXHASH_INCLUDEDIR}/xxhash.h ${CMAKE_BINARY_DIR}/xxhash/xxhash.h COPYONLY)
add_library(PkgConfig::XXHASH INTERFACE IMPORTED)
target_include_directories(PkgConfig::XXHASH INTERFACE ${CMAKE_BINARY_DIR}/xxhash)
target_compile_definitions(PkgConfig::XXHASH INTERFACE XXH_INLINE_ALL)

# The program's end unwinds to the runner as a C++ exception; emscripten
# catches exceptions only when compiled and linked with -fexceptions.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fexceptions>)
add_link_options(-fexceptions)
