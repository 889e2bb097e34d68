-- Runs until stopped.
while true do oxy.sleep(1000) end
