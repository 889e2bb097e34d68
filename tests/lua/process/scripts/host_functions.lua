-- The package name, and the update functions without an updater.
assert(oxy.getPackage() == "unknown")
assert(select("#", oxy.appUpdateReady()) == 0, "no value, not false")
assert(not oxy.appUpdateReady())
assert(select("#", oxy.appTryStartUpdate()) == 0)
