# The game screen builds on the screens' shared pieces (the theme, the settings panel, the
# stage, the audio); nothing shared includes it but UI/RegisterGame.cpp.
quietwick_layer_rule(UI/Game DEPENDS UI)
