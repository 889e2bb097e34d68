return { where = "top leaf" }
