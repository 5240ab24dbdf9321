# The story tools: the game's libraries without a window, over the POSIX pieces. Each folder
# is a layer of its own, included by its path under tools/ ("Explorer/StoryModel.h").
quietwick_layer_rule(tools/Common DEPENDS Systems Engine/Backends/Posix SYSTEM nlohmann/)
quietwick_layer_rule(tools/Explorer DEPENDS tools/Common)
quietwick_layer_rule(tools/Lint DEPENDS tools/Explorer SYSTEM nlohmann/)
quietwick_layer_rule(tools/Play DEPENDS tools/Lint SYSTEM fcntl.h spawn.h sys/wait.h unistd.h)
quietwick_layer_rule(tools/Commands DEPENDS tools/Lint tools/Play SYSTEM nlohmann/ unistd.h)
quietwick_layer_rule(tools/Outcomes DEPENDS tools/Explorer)
