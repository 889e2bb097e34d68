return require("../../outside")
