-- The warning codes are read-only constants of oxy.Run.
assert(oxy.Run.WT_NONE == 0)
assert(oxy.Run.WT_INTERNET == 1)
assert(oxy.Run.WT_RX_DATA == 2)
assert(oxy.Run.WT_WRITE == 3)
assert(oxy.Run.WT_OTHER == 4)
expect_error(function() oxy.Run.WT_OTHER = 1 end, "property 'oxy.Run.WT_OTHER' is read-only")
assert(oxy.Run.WT_OTHER == 4)
