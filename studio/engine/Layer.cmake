# The studio's engine: the story tools' library behind a JSON call for the browser, and the
# game's text layout (the dialogue box's sizes are the game screen's own constants).
quietwick_layer_rule(studio/engine DEPENDS tools/Commands tools/Explorer Engine/Text Systems UI SYSTEM nlohmann/ emscripten spawn.h)
