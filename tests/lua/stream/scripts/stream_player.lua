-- The one stream player: its methods, connected() while the stream is heard,
-- stop, and the kit's errors for a wrong self or a wrong argument.
local net = oxy.network
local player = net.getStreamPlayer()
net.getStreamPlayer():setVolume(0.5)  -- the same player under another handle
assert(net.StreamPlayer and player.play and player.stop and player.setVolume and player.connected)
expect_error(function() net.StreamPlayer() end, "")
assert(player:connected() == false)
player:stop()  -- nothing plays: nothing happens
player:setVolume(0.5)
local tone = serve_stream("mp3")
player:play(tone)
frames_until(function() return player:connected() end)
player:play(tone)  -- the same URL: a new connection
frames_until(function() return stream_connections() == 2 end)
player:stop()
assert(player:connected() == false)
expect_error(function() player.play({}, "x") end, "bad argument #1 to 'play' (oxy.network.StreamPlayer expected, got table)")
expect_error(function() player.stop(io.stdout) end, "expected")
expect_error(function() player:play() end, "string expected")
expect_error(function() player:setVolume("loud") end, "number expected")
