return "the game file table.lua"
