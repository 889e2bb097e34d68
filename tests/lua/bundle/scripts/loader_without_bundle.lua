-- Without a bundle, start does nothing and there is no progress to report.
assert(select("#", oxy.loader.getProgress()) == 0)
oxy.loader.start()
assert(oxy.loader.getProgress() == nil)
