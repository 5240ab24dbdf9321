# The installed face, found through fontconfig (the desktop only).
quietwick_layer_rule(Engine/Backends/Fontconfig DEPENDS Engine/Platform Engine/Storage SYSTEM fontconfig/ sys/stat.h)
