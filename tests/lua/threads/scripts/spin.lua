oxy.share.get("stubborn").spin = true
while true do end
