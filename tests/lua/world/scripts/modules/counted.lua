-- Counts its loads and shows what require passed to its chunk.
loads_counted = (loads_counted or 0) + 1
return { name = (...), data = select(2, ...), argc = select("#", ...) }
