-- Runs first whenever the game's world is built: the colour behind the stage.
oxy.setClearColor(0x1E2A44FF)
