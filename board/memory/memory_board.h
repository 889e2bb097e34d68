#pragma once
// Where the game board plugs into the accounting memory. The board sits
// above the memory: it implements this seam and connects itself with
// XMemory::setBoard, so the memory never includes the board.
namespace board {

class XMemory;

class XMemoryBoard {
public:
    virtual ~XMemoryBoard() = default;

    // The hand-over of a committed image. Called by the outermost committing
    // unlock with the memory mutex still held by the calling thread and the
    // lock depth already counted down. The board copies memory.image() and
    // then calls memory.releaseHandOver() exactly once, before it waits for
    // any lock of its own; if it returns or throws without doing so, the
    // memory releases the mutex itself.
    virtual void memEncrypt(XMemory& memory) = 0;
};

}  // namespace board
