return "top_lib.lua"
