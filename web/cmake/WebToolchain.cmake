# The WebAssembly build: Debian's emscripten toolchain, searching only the emscripten
# sysroot and the libraries web/libraries.sh built (QUIETWICK_WEB_PREFIXES, a list).
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUIETWICK_WEB_PREFIXES)

# Node runs the test programs. Node 18 and later have fetch, which emscripten 3.1.6 then
# uses for the wasm file and fails on a plain path.
find_program(QUIETWICK_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QUIETWICK_NODE};--no-experimental-fetch" CACHE STRING
    "Runs the wasm test programs")

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Linking runs emscripten's JavaScript optimiser, which needs Debian's acorn: Debian's Node
# finds it by itself, another build of Node only through NODE_PATH.
set(QUIETWICK_NODE_PATH "/usr/share/nodejs")
set(ENV{NODE_PATH} "${QUIETWICK_NODE_PATH}")
set(CMAKE_C_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${QUIETWICK_NODE_PATH}")
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${QUIETWICK_NODE_PATH}")

# Ahead of the sysroot, whose SDL2 package would pull in emscripten's downloading port.
list(PREPEND CMAKE_FIND_ROOT_PATH ${QUIETWICK_WEB_PREFIXES})
# pkg-config sees the cross prefixes and nothing of the host.
set(pkgconfig_dirs "")
foreach(prefix IN LISTS QUIETWICK_WEB_PREFIXES)
  list(APPEND pkgconfig_dirs "${prefix}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" pkgconfig_dirs "${pkgconfig_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pkgconfig_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
