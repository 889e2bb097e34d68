oxy.os.Thread("service"):send("from the first world")
