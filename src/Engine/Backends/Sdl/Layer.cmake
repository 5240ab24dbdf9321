# The desktop window on SDL2, over the system pieces.
quietwick_layer_rule(Engine/Backends/Sdl DEPENDS Engine/Host Engine/Backends/Posix Engine/Backends/Fontconfig SYSTEM SDL.h)
