-- Runs first in every new script world: the colour behind the stage.
oxy.setClearColor(0x1E2A44FF)
