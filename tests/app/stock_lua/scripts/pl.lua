return "the game file pl.lua"
