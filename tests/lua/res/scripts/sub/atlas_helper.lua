-- Adds an image by a name relative to this folder (/sub/).
return function(description)
    description:add(1, "img/a.png")
    -- The image under this folder is there too, under its own name.
    assert(oxy.ResAnim("img/a.png"):getFramesCount() >= 0)
end
