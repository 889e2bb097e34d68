return "pkg/init.lua"
