-- Runs before "/system/init.lua" when the build parameter is "debug".
DEMO_DEBUG = true
