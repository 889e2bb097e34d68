#pragma once
// Where the kiosk credit hands its queries: one "vlt_credit" query at a time,
// followed until its reply. The back-office client is the sink of the
// running terminal (backoffice_query_sink.h); tests give a fake service.
#include <functional>
#include <memory>
#include <string>

namespace board {

// One query under way with the kiosk service.
class KioskQuery {
public:
    virtual ~KioskQuery() = default;
    // True from the moment it is queued until its exchange has ended.
    virtual bool busy() const = 0;
    // The exchange ended without a result for it.
    virtual bool failed() const = 0;
    // Why it failed, for the log ("" when it did not).
    virtual std::string failure() const = 0;
    // The reply's data: the compact encoding of a map that holds "ret".
    virtual std::string resultData() const = 0;
};

class KioskQuerySink {
public:
    virtual ~KioskQuerySink() = default;
    // Queues a "vlt_credit" query with the encoded parameter map. `onReply`
    // is called once, on the main thread, when the query has been answered
    // without error; a failed exchange drops it uncalled, and the kiosk
    // credit finds the failure on the query itself (busy false, failed).
    virtual std::shared_ptr<KioskQuery> queue(std::string parameter, std::function<void()> onReply) = 0;
};

}  // namespace board
