# The game screen builds on the screens' shared pieces (the theme, the settings panel, the
# stage, the audio); nothing shared includes it. The one file above it is the registration
# of every scene, the platforms' single entry into the UI.
quietwick_layer_rule(UI/Game DEPENDS UI)
quietwick_layer_rule(UI/RegisterGame.cpp DEPENDS UI/Game)
