# The desktop game: every layer on the SDL window.
quietwick_layer_rule(app DEPENDS UI Engine/Backends/Sdl)
