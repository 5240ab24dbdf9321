# The story tools: the game's libraries without a window, over the POSIX pieces.
quietwick_layer_rule(tools DEPENDS Systems Engine/Backends/Posix SYSTEM nlohmann/ fcntl.h spawn.h sys/wait.h unistd.h)
