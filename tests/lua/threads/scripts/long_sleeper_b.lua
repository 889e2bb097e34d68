-- Sleeps far longer than any test may take: only a stop that wakes it ends it.
oxy.share.get("long_sleepers").b = true
oxy.sleep(600000)
