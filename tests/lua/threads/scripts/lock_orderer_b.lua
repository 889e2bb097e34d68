require("lock_orderer")
