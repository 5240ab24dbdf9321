# The main menu's screen: its controller, scenes and panels, built on UI's shared pieces (the
# theme, the settings panel, the save transfer rows). UI's RegisterGame registers its scenes.
quietwick_layer_rule(UI/Menu DEPENDS UI)
quietwick_layer_composes(UI SUBFOLDERS UI/Menu)
