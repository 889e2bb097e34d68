oxy.share.get("stubborn").spin_pcall = true
while true do pcall(function() while true do end end) end
