return "the game file math.lua"
