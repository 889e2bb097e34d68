require("fifo_sender")
