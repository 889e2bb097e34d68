oxy.share.get("paths")[debug.getinfo(1, "S").source] = true
