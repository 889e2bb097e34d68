-- Returns nothing: require then gives true.
nothing_ran = true
