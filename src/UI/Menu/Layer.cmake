# The main menu's screen: its controller, scenes and panels, built on UI's shared pieces (the
# theme, the settings panel, the save transfer rows); nothing shared includes it but
# UI/RegisterGame.cpp.
quietwick_layer_rule(UI/Menu DEPENDS UI)
