return require("top_lib")
