#pragma once
// The terminal's one link to the back-office server. Queries handed in from
// any thread wait in a queue; the per-frame update on the main thread sends
// the waiting ones as one batch (one HTTP POST over one reused task, in the
// enciphered message format of backoffice_message.h), and when the reply has
// arrived gives each query of the batch its result or its error and calls its
// done callback. Along the way it keeps the session id the server hands out,
// an estimate of the server clock, a sticky error for scripts to poll, and a
// mirror of the money and jackpot figures the server reports.
//
// The reply is deciphered, decoded and read into plain values on the HTTP
// worker's thread as its transfer ends (reply_inbox.h); the main thread only
// hands the values out. With a reply budget, an update stops handing out
// once it has spent that long, and the following updates go on in batch
// order, so a large batch spreads over frames.
//
// Errors of the client itself: 11 "sid wrong", 28 "no connection to server",
// 30 "bad rx data"; every other code comes from the server.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/params_settings.h"
#include "engine/core/object.h"
#include "net/backoffice/client_query.h"

namespace base {
class VekParams;
}

namespace engine {
class HttpRequestTask;
}  // namespace engine

namespace vek {

class ReplyInbox;

class ClientMain : public std::enable_shared_from_this<ClientMain> {
public:
    static constexpr int32_t kSidWrong = 11;
    static constexpr int32_t kNoConnection = 28;
    static constexpr int32_t kBadRxData = 30;

    struct Settings {
        // Minimum age in engine ms before a query is sent ("ping_ms").
        int32_t pingMs = 0;
        // A printf format with one "%s" for the terminal index; empty: no
        // server, no task, nothing is ever sent.
        std::string urlTemplate;
        // A template that is not https (plain http, or no scheme at all) is
        // refused (no task, as without a server) unless this is set, and
        // the transfers and their redirects are held to https: the link
        // carries money, so it travels over verified https
        // ("backoffice_plain_http", default false).
        bool allowPlainHttp = false;
        base::BackOfficeCipherParams cipher = base::defaultBackOfficeCipherParams();
        // The engine time; the engine clock unless a test gives its own.
        std::function<int32_t()> engineTime;
        // The main-thread time in microseconds that one update may spend on
        // an arrived reply (writing results and errors into the queries and
        // calling their done callbacks) before it leaves the rest of the
        // batch to the next updates; 0 hands out a whole batch in one update.
        int64_t replyBudgetUs = 0;
        // The clock of that budget, in microseconds; the steady clock unless
        // a test gives its own.
        std::function<int64_t()> workClockUs;
        // Called on the thread that reads a reply, just before it reads it
        // (tests hold a reply there, half-way).
        std::function<void()> beforeReplyRead;

        // From the parameter store: "ping_ms", the URL template,
        // "backoffice_plain_http" and the store's back-office constants;
        // the reply budget is kReplyBudgetUs.
        static Settings fromParams(base::VekParams& params);
    };

    // The process's client spends at most this much of a frame on replies,
    // plus the one query's result or done callback that crosses it: well
    // under a millisecond for any reply.
    static constexpr int64_t kReplyBudgetUs = 500;

    // The largest reply the client reads: one past it is not read on, and
    // its batch ends with 30 "bad rx data" and a line.
    static constexpr uint64_t kMaxReplyBytes = uint64_t{16} << 20;

    struct Info {
        int64_t credit = 0;
        int64_t insurance = 0;
        int64_t bank = 0;
        int64_t den = 2;
        int64_t jackpotWin = 0;
        uint32_t status = 0;
        int32_t jackpotIdx = 0;
    };

    struct Exchange {
        // Done: the reply (or failure) has arrived and is being handed out,
        // over one update or, with a reply budget, several.
        enum State : uint8_t { Idle = 0, Sent = 1, Done = 2 };
        uint8_t state = Idle;
        bool transportFailed = false;
        std::vector<std::shared_ptr<ClientQuery>> queries;  // the batch, in request order
        int64_t sentTick = 0;
        int64_t replyTick = 0;
    };

    explicit ClientMain(Settings settings);
    ~ClientMain();
    ClientMain(const ClientMain&) = delete;
    ClientMain& operator=(const ClientMain&) = delete;

    // --- the process-wide client, made and released by the host's service
    // list (backoffice_service.h). Null while none is made.
    static std::shared_ptr<ClientMain> instance();
    // Installs a client (the service, tests); null releases it.
    static void setInstance(std::shared_ptr<ClientMain> client);

    // Queues a query; any thread. The query's owner becomes this client.
    void addQuery(std::shared_ptr<ClientQuery> query);
    // Makes and queues a query (busy, created now by the engine time).
    std::shared_ptr<ClientQuery> query(int32_t app, std::string func, std::string par,
                                       ClientQuery::DoneFunction done = {});

    // The per-frame step: hands out an arrived reply (within the reply
    // budget), then, once the batch is all handed out, sends the next one.
    // Main thread only; it never waits for the thread that reads replies.
    // Done callbacks run inside it, with the client's mutex free, each once
    // its query and those written with it have their results (a query with
    // a done callback stays busy until its call); an exception
    // from one leaves it (the client is left consistent: the rest of the
    // batch takes its results without done calls, the batch is released
    // and nothing more is sent in this call).
    void update();

    // The terminal's index in the URL ("*" at first; "" once a URL template exists).
    void setIndex(const std::string& index);
    std::string getIndex() const;
    std::string getUrl() const;

    std::string getSid() const;
    void setSid(const std::string& sid);
    void clearSid();

    // The server clock now in ms, or 0 before the first synchronisation.
    int64_t getServerTime() const;
    bool useServerTime() const { return true; }

    // The sticky client error: the first since the last reset, except that a
    // failed transfer always overwrites it.
    bool hasError() const;
    int32_t getErrorCode() const;
    std::string getErrorText() const;
    // Clears the flag only; code and text stay.
    void resetError();

    Info getInfo() const;
    void setInfo(const Info& info);

    // Drops the done callback of every waiting and batched query, those of
    // a batch whose reply is being read or handed out included (a script
    // world that made them is going away).
    void dropDoneFunctions();

    // The client's recursive mutex, for readers of query state off the main
    // thread.
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(_mutex); }

    // Waiting queries and the state of the exchange (tests, diagnostics).
    size_t pendingCount() const;
    uint8_t exchangeState() const;
    bool hasTask() const { return static_cast<bool>(_task); }

private:
    struct Delivery;

    void buildRequest(Exchange& exchange);
    // Takes the reading of the reply (or the failure) once it has arrived.
    void collectArrival();
    // Hands out the arrived reply within the budget of the update that
    // began at `start`; false while some of the batch is left for later.
    // Done callbacks run with `lock` released.
    bool deliverReply(std::unique_lock<std::recursive_mutex>& lock, int64_t start);
    // What holds for the whole batch: the failure, the reply's fields,
    // the session, the batch's error.
    void beginDelivery();
    // Gives the next queries of the batch their results or errors (`count`
    // of them at most); those answered without error wait for their done
    // callbacks when `callDone`.
    void writeResults(size_t count, bool callDone);
    bool budgetSpent(int64_t start) const;
    // Lets the batch go; the exchange is idle again.
    void endDelivery();
    void chooseBatch();
    void synchroniseClock(int64_t time, int64_t dur);
    void setError(int32_t code, const std::string& text, bool overwrite);
    // The one door of the client's failures: writes the line (none when
    // empty) and ends every query of the batch not yet written with the
    // code and text, which become the client's error.
    void endBatch(int32_t code, const char* text, const std::string& line, bool overwrite = false);
    static void tell(const std::string& line);
    // The line of a reply that came but cannot be taken (error 30).
    static std::string badReplyLine(const std::string& what);

    Settings _settings;
    mutable std::recursive_mutex _mutex;
    std::vector<std::shared_ptr<ClientQuery>> _pending;
    Exchange _exchange;
    bool _hasError = false;
    int32_t _errorCode = 0;
    std::string _errorText;
    std::unique_ptr<Delivery> _delivery;
    bool _callingDone = false;  // main thread, while a done callback runs
    engine::intrusive_ptr<engine::HttpRequestTask> _task;
    std::shared_ptr<ReplyInbox> _inbox;
    std::string _sid;
    std::string _index = "*";
    int64_t _serverTime = 0;
    int64_t _syncLag = 0;
    int64_t _syncTick = 0;
    Info _info;
};

}  // namespace vek
