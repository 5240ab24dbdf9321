# The studio's engine: the story tools' library behind a JSON call for the browser.
quietwick_layer_rule(studio/engine DEPENDS tools/Commands SYSTEM nlohmann/ emscripten spawn.h)
