-- The devices on the services page: the serial ports found, the RFID reader
-- and the USB key panel. The reader is enabled only when the parameter
-- `rfid_port` names its device (an empty text searches the serial ports);
-- the panel only with `keyboard_usb`. Lines are refreshed twice a second.
local status = {}

local function portsText()
    if not oxy.serialPort then
        return "serial ports: not in this build"
    end
    local names = oxy.serialPort.getPortNames()
    if #names == 0 then
        return "serial ports: none found"
    end
    local shown = {}
    for i = 1, math.min(#names, 6) do
        shown[i] = names[i]
    end
    local more = #names > #shown and string.format(" (+%d more)", #names - #shown) or ""
    return "serial ports: " .. table.concat(shown, ", ") .. more
end

local function readerText()
    local rfid = oxy.rfid
    if not rfid then
        return "RFID reader: not in this build"
    end
    if not rfid.isEnabled() then
        return "RFID reader: off (set rfid_port to enable)"
    end
    local info = rfid.getDeviceInfo()
    if not info then
        return "RFID reader: none attached"
    end
    local card = rfid.getCardInfo()
    local cardText = card and ("card " .. rfid.cardTypeToStr(card.cardType)) or "no card"
    return string.format("RFID reader: %s on %s, %s", info.model, info.port, cardText)
end

local function panelText()
    local panel = oxy.keyPanel
    if not panel then
        return "key panel: not in this build"
    end
    if not panel.isEnabled() then
        return "key panel: off (keyboard_usb)"
    end
    return panel.isConnected() and "key panel: connected" or "key panel: none attached"
end

function status.show(line)
    local port = oxy.getParameter and oxy.getParameter("rfid_port")
    if oxy.rfid and type(port) == "string" then
        oxy.rfid.enableReader(port)
    end
    local ports, reader, panel = line(portsText()), line(readerText()), line(panelText())
    if not oxy.getAppEvents then
        return
    end
    local frames = 0
    oxy.getAppEvents():addOnUpdate(function()
        frames = frames + 1
        if frames % 30 ~= 0 then
            return
        end
        ports:setText(portsText())
        reader:setText(readerText())
        panel:setText(panelText())
    end)
end

return status
