-- The room PrimReserve makes is written or given back before the list is
-- drawn: what would leave room open is refused, a frame that ends with room
-- open is still drawn, and the next frame draws normally.
local actor = oxy.ImGuiActor()
local frame = require("/sub/frames")(actor)
local D = ImGui.ImDrawList
local white = 0xFFFFFFFF

local function vertices(n)
    for _ = 1, n do D.PrimWriteVtx(0, 0, 0, 0, white) end
end
local function indices(n)
    for _ = 1, n do D.PrimWriteIdx(0) end
end

local function drawsNormally(what)
    local drawn = false
    frame(function()
        ImGui.Begin('Next')
        ImGui.Text('fine')
        D.PrimReserve(6, 4)
        D.PrimRect(0, 0, 5, 5, white)
        ImGui.End()
        drawn = true
    end)
    assert(drawn, what .. ': the next frame')
end

local refused = {
    {'nothing written, then End', function() ImGui.Begin('w') D.PrimReserve(6, 4) ImGui.End() end, 'left unwritten'},
    {'half written, then End', function()
        ImGui.Begin('w') D.PrimReserve(6, 4) vertices(2) indices(3) ImGui.End()
    end, 'left unwritten'},
    {'vertices written, indices not', function()
        ImGui.Begin('w') D.PrimReserve(6, 4) vertices(4) ImGui.End()
    end, 'left unwritten'},
    {'in a child window', function() ImGui.BeginChild('c') D.PrimReserve(3, 3) ImGui.EndChild() end, 'left unwritten'},
    {'in a popup', function()
        ImGui.OpenPopup('p')
        assert(ImGui.BeginPopup('p'))
        D.PrimReserve(3, 3)
        ImGui.EndPopup()
    end, 'left unwritten'},
    {'EndFrame', function() D.PrimReserve(6, 4) ImGui.EndFrame() end, 'left unwritten'},
    {'Render', function() D.PrimReserve(6, 4) ImGui.Render() end, 'left unwritten'},
    {'a second reservation over the first', function() D.PrimReserve(6, 4) D.PrimReserve(6, 4) end, 'left unwritten'},
    {'given back after being written', function()
        D.PrimReserve(1, 1) D.PrimWriteIdx(0) D.PrimUnreserve(1, 1)
    end, 'not yet written'},
    {'given back more vertices than are left', function()
        D.PrimReserve(6, 4) vertices(3) D.PrimUnreserve(6, 2)
    end, 'not yet written'},
    {'given back without a reservation', function() D.PrimUnreserve(0, 1) end, 'not yet written'},
    {'given back a negative count', function() D.PrimReserve(6, 4) D.PrimUnreserve(-1, 0) end, '0 or more'},
    {'a vertex past the room', function() D.PrimReserve(3, 1) vertices(2) end, 'past the room'},
    {'an index past the room', function() D.PrimReserve(3, 1) vertices(1) indices(4) end, 'past the room'},
    {'PrimVtx past the index room', function() D.PrimReserve(0, 1) D.PrimVtx(0, 0, 0, 0, white) end, 'past the room'},
    {'PrimRect into too little room', function() D.PrimReserve(5, 4) D.PrimRect(0, 0, 1, 1, white) end, 'past the room'},
    {'PrimRectUV into too little room', function()
        D.PrimReserve(6, 3) D.PrimRectUV(0, 0, 1, 1, 0, 0, 1, 1, white)
    end, 'past the room'},
    {'PrimQuadUV into too little room', function()
        D.PrimReserve(6, 3) D.PrimQuadUV(0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, white)
    end, 'past the room'},
    -- after the internal reset the list has no room, whatever its memory holds
    {'a vertex after _ResetForNewFrame', function()
        D.AddLine(0, 0, 10, 10, white) D._ResetForNewFrame() vertices(1)
    end, 'past the room'},
    {'an index after _ClearFreeMemory', function() D._ClearFreeMemory() indices(1) end, 'past the room'},
}
local counts = {{-1, 0}, {0, -1}, {math.mininteger, 0}, {0, 65536}, {1 << 24, 0}, {math.maxinteger, 4},
                {6, 1e300}, {-1e300, 4}}
for _, c in ipairs(counts) do
    refused[#refused + 1] = {'PrimReserve(' .. c[1] .. ', ' .. c[2] .. ')', function() D.PrimReserve(c[1], c[2]) end,
                             'PrimReserve takes'}
end

-- Each case runs in two frames: a window is drawn from its second frame on.
for _, case in ipairs(refused) do
    for _ = 1, 2 do
        local ok, message = true, nil
        frame(function() ok, message = pcall(case[2]) end)
        assert(not ok, case[1] .. ': no error')
        assert(message:find('ImGui: ', 1, true) and message:find(case[3], 1, true), case[1] .. ': ' .. message)
    end
    drawsNormally(case[1])
end

-- what is written in full, or given back, ends as usual
local fine = {
    {'written in full', function() D.PrimReserve(6, 4) D.PrimRect(0, 0, 5, 5, white) end},
    {'written vertex by vertex', function()
        D.PrimReserve(6, 4)
        for _ = 1, 2 do D.PrimVtx(0, 0, 0, 0, white) end
        vertices(2)
        indices(4)
    end},
    {'given back in full', function() D.PrimReserve(6, 4) D.PrimUnreserve(6, 4) end},
    {'the rest given back', function() D.PrimReserve(6, 4) vertices(2) indices(3) D.PrimUnreserve(3, 2) end},
    {'nothing reserved', function() D.PrimReserve(0, 0) end},
}
for _, case in ipairs(fine) do
    for _ = 1, 2 do frame(function()
        ImGui.Begin('w')
        case[2]()
        ImGui.End()
        D.PrimReserve(3, 3)
        vertices(3)
        indices(3)
        ImGui.EndFrame()
    end) end
    drawsNormally(case[1])
end

-- a frame whose render function ends with room open is drawn all the same:
-- in the implicit window, in a window whose End failed, in a window closed
-- by the frame's recovery, in a table's own child window
local leftOpen = {
    function() D.PrimReserve(6, 4) end,
    function() D.PrimReserve(6, 4) vertices(2) indices(1) end,
    function() ImGui.Begin('w') D.PrimReserve(6, 4) assert(not pcall(ImGui.End)) end,
    function() ImGui.Begin('w') D.PrimReserve(6, 4) vertices(4) end,
    function()
        assert(ImGui.BeginTable('t', 1, ImGui.TableFlags.ScrollY, 100, 100))
        ImGui.TableNextRow()
        ImGui.TableNextColumn()
        D.PrimReserve(6, 4)
        ImGui.EndTable()
    end,
}
for i, fn in ipairs(leftOpen) do
    actor:setRender(fn)
    imguitest.frame(actor)
    imguitest.frame(actor)
    drawsNormally('left open ' .. i)
end
