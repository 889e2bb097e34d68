return require("self_cycle")
