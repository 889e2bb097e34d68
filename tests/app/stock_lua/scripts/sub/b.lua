return "sub/b.lua"
