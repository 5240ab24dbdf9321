# The browser, over the POSIX pieces emscripten provides.
quietwick_layer_rule(Engine/Backends/Web DEPENDS Engine/Host Engine/Backends/Posix SYSTEM emscripten/ nlohmann/)
