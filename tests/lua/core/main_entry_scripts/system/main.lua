-- The main world's entry for the entry-call test: records the name it is
-- called with and fails when asked to.
return function(name)
    if name == "fail" then error("entry failed on purpose") end
    MAIN_CALLED_WITH = name
end
