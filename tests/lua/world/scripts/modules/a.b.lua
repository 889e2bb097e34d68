return "dotted"
