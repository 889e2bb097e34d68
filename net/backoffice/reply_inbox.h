#pragma once
// Where the outcome of the batch under way waits for the client. The
// client's HTTP task ends on the HTTP worker's thread, and the inbox's
// listeners on it take the reply there and read it through (decipher,
// unpad, decode, read into plain values: parseReply), so that the client's
// per-frame step on the main thread only hands out what was read, however
// large the reply.
//
// An outcome read on the worker is shown to the client once the main
// thread has passed its message queue, as the task's end event used to be:
// the update that sends a batch always finds it under way, and the outcome
// comes with the frame that follows its reading.
//
// The inbox never reaches back to the client: the task's listeners keep it,
// so a client released while a reply is being read leaves only the inbox
// behind, and the reading ends into it harmlessly. The main thread never
// waits for the reading: it only looks whether an outcome is there.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/params_settings.h"
#include "net/backoffice/reply_reader.h"

namespace engine {
class Event;
class HttpRequestTask;
}  // namespace engine

namespace vek {

class ReplyInbox : public std::enable_shared_from_this<ReplyInbox> {
public:
    // How one transfer of a batch ended.
    struct Arrival {
        bool transportFailed = false;
        // The task's libcurl result and HTTP status of a failed transfer.
        int transferResult = -1;
        int httpStatus = -1;
        std::string transferError;  // libcurl's words for the failure
        // getTickMs64 when the transfer ended.
        int64_t tick = 0;
        ParsedReply reply;  // of a completed transfer
    };
    // Runs on the reading thread just before a reply is read.
    using ReadHook = std::function<void()>;

    ReplyInbox(const base::BackOfficeCipherParams& cipher, ReadHook beforeRead);
    ReplyInbox(const ReplyInbox&) = delete;
    ReplyInbox& operator=(const ReplyInbox&) = delete;

    // Registers the inbox's listeners for the task's complete and error
    // events; the task's events must not go to the main thread, so that the
    // listeners run where the transfer ends.
    static void listenTo(const std::shared_ptr<ReplyInbox>& inbox, engine::HttpRequestTask& task);

    // Before the task runs: a batch of this many queries goes out. Forgets
    // any outcome not taken.
    void expect(size_t batchSize);
    // The outcome of the batch, once its transfer has ended, the reply has
    // been read and the main thread has passed its queue since; taken once.
    std::optional<Arrival> take();
    bool hasArrived() const;
    // The client is going: a transfer that ends from now on is not read.
    void abandon() { _abandoned = true; }

private:
    void onComplete(engine::Event* event);
    void onError(engine::Event* event);
    // Keeps the outcome of batch `exchange` and shows it to the main thread.
    void keep(Arrival arrival, uint64_t exchange);
    void show(uint64_t exchange);

    const base::BackOfficeCipherParams _cipher;
    const ReadHook _beforeRead;
    std::atomic<bool> _abandoned{false};
    mutable std::mutex _mutex;
    size_t _batchSize = 0;
    // Counts the batches, so that a late message shows nothing of a later one.
    uint64_t _exchange = 0;
    std::optional<Arrival> _arrival;
    bool _shown = false;
};

}  // namespace vek
