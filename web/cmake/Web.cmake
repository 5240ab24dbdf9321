# Settings of the WebAssembly build, included by the top-level list when EMSCRIPTEN is set.

# C++ exceptions as JavaScript exceptions: wasm exceptions (-fwasm-exceptions) crash in the
# routine scheduler on this toolchain.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# simdjson announces with a pragma that a 32-bit target gets its portable kernel only;
# under -Werror that note would stop every file that reads JSON.
add_compile_definitions(SIMDJSON_NO_PORTABILITY_WARNING)

# libc++ 13 lacks <coroutine>, std::bit_cast and floating-point std::from_chars. Each one
# the library lacks gets a bridging header from web/compat, placed before the library's own.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-std=c++20")
check_cxx_source_compiles([[
#include <coroutine>
int main() { std::coroutine_handle<> handle; return handle ? 1 : 0; }
]] QUIETWICK_HAS_COROUTINE)
check_cxx_source_compiles([[
#include <bit>
int main() { return std::bit_cast<int>(1.0f) == 0; }
]] QUIETWICK_HAS_BIT_CAST)
check_cxx_source_compiles([[
#include <charconv>
int main() { const char text[] = "1.5"; double value = 0; std::from_chars(text, text + 3, value); return value > 1 ? 0 : 1; }
]] QUIETWICK_HAS_FLOAT_FROM_CHARS)
unset(CMAKE_REQUIRED_FLAGS)

set(compat_dir "${CMAKE_BINARY_DIR}/compat")
file(REMOVE_RECURSE "${compat_dir}")
set(compat_headers "")
if(NOT QUIETWICK_HAS_COROUTINE)
  list(APPEND compat_headers coroutine)
  # The bridge names the Coroutines TS types, which clang 14 warns about.
  add_compile_options(-Wno-deprecated-experimental-coroutine)
endif()
if(NOT QUIETWICK_HAS_BIT_CAST)
  list(APPEND compat_headers bit)
endif()
if(NOT QUIETWICK_HAS_FLOAT_FROM_CHARS)
  list(APPEND compat_headers charconv)
endif()
if(compat_headers)
  foreach(header IN LISTS compat_headers)
    file(COPY "${CMAKE_CURRENT_LIST_DIR}/../compat/${header}" DESTINATION "${compat_dir}")
  endforeach()
  include_directories(BEFORE SYSTEM "${compat_dir}")
  message(STATUS "Standard library bridged for: ${compat_headers}")
endif()

# The test programs run under Node on the machine's own files, exit with main's status and
# grow their memory as the tests need.
set(QUIETWICK_WEB_TEST_LINK_OPTIONS -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
