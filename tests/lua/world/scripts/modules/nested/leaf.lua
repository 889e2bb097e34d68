return { where = "nested leaf" }
