-- An Ogg Vorbis mount is not what the player decodes: it is never
-- connected(), and it is asked for again and again.
local player = oxy.network.getStreamPlayer()
player:play(serve_stream("ogg"))
local seen = false
frames_until(function()
  seen = seen or player:connected()
  return stream_connections() >= 3
end)
assert(not seen, "an Ogg stream was told connected")
assert(player:connected() == false)
player:stop()
