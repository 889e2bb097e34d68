#pragma once
// Who draws through the shared batch at the moment. One owner is current at
// a time: making another current first finishes the old one (it draws what
// it has batched), then lets the new one begin; making none current only
// finishes. The scene's materials are the owners; drawing code of this layer
// that takes the GL state over for a while (the post-processing passes)
// finishes the current owner first, so that nothing batched before is drawn
// into the wrong target afterwards. Main (GL) thread only, like all drawing.
namespace engine {

class BatchOwner {
public:
    BatchOwner() = default;
    BatchOwner(const BatchOwner&) = delete;
    BatchOwner& operator=(const BatchOwner&) = delete;
    // Stops being current without finishing: the object is going, and what
    // it draws through may already be gone.
    virtual ~BatchOwner();

    // Nothing when `owner` is current already; otherwise the current owner
    // finishes, then `owner` (when not null) begins with the previous one.
    static void makeCurrent(BatchOwner* owner);
    static BatchOwner* current();
    // Finishes the current owner's batch; none is current afterwards.
    static void finishCurrent() { makeCurrent(nullptr); }

protected:
    // Begins this owner's drawing; `previous` was current before it.
    virtual void beginBatch(BatchOwner* previous) = 0;
    // Ends this owner's drawing (draws what is batched).
    virtual void finishBatch() = 0;
};

}  // namespace engine
