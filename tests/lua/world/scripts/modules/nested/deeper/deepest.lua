return { up = require("../leaf"), same = require("/modules/nested/leaf") }
