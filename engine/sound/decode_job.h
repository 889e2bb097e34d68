#pragma once
// One piece of work of the sound system's decode thread, run a step at a
// time in turns with the others: a whole sound's decode, or the refill of
// one play of a streamed sound.
namespace engine {

class DecodeJob {
public:
    virtual ~DecodeJob() = default;
    // False once the job has ended (done, refused or given up).
    virtual bool step() = 0;
    // Ends a job that will not go on, keeping what it published.
    virtual void abandon() = 0;
    // Whether a step now would do anything; a job that waits for room (a
    // play that has the next seconds decoded already) lets the others go.
    virtual bool canStep() const { return true; }
};

}  // namespace engine
