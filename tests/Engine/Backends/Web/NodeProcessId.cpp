// Linked into every test program of the wasm build: getpid gives Node's process id instead
// of emscripten's constant 42, so that test programs running side by side (ctest -j) keep
// their temporary folders apart, as they name them after the process.
#include <emscripten/emscripten.h>
#include <sys/types.h>

EM_JS(int, quietwick_node_process_id, (), { return process.pid; });

extern "C" pid_t getpid(void) {
    return quietwick_node_process_id();
}
