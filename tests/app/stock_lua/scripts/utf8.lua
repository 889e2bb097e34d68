return "the game file utf8.lua"
