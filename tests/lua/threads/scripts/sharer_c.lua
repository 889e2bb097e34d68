require("sharer")
