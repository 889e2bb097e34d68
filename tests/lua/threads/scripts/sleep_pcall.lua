oxy.share.get("stubborn").sleep_pcall = true
while true do pcall(oxy.sleep, 1) end
