-- Without keyboard_usb there is no panel: enabled false, connected nothing.
assert(oxy.keyPanel.isEnabled() == false)
assert(oxy.keyPanel.isConnected() == nil)
