failing_runs = (failing_runs or 0) + 1
error("module failed")
