#pragma once
// Sessions and the query object. A session (a client's connection, or one
// connection accepted by a server) offers one operation: send a payload as a
// query or as the result of a received query. Every packet sent or received
// is one SendQuery, shared by its session's worker and the scripts, which
// poll its state. Once handed to its session, a query's kind, state and
// result are read and written only under the session worker's recursive
// mutex (the query's `mutex`); building and sealing happen before that.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace vek::int_network {

class SendQuery;

class Session : public std::enable_shared_from_this<Session> {
public:
    virtual ~Session() = default;
    // kind 1 with id 0 sends a new query; kind 2 with the id of a received
    // query sends its result. A non-zero id with another kind is the caller's
    // error: std::logic_error "bad query id", and nothing is sent. A send
    // that cannot go out is no exception: the query reports failed.
    virtual std::shared_ptr<SendQuery> sendQuery(std::string_view payload, uint8_t kind, uint32_t id) = 0;
};

class SendQuery {
public:
    enum class State : uint8_t { Created = 0, Writing = 1, Written = 2, Done = 3, Failed = 4 };
    // Why a query failed. Only NotConnected tells that it never left: sent
    // while there was no link, it was never written. After a time-out or
    // the end of the link the peer may have taken it.
    enum class Failure : uint8_t { None = 0, TimedOut, LinkClosed, NotConnected };

    SendQuery(std::recursive_mutex* mutex, std::shared_ptr<Session> session);

    // A packet that arrived: done at once, its payload in `result`.
    static std::shared_ptr<SendQuery> received(std::recursive_mutex* mutex, std::shared_ptr<Session> session,
                                               uint8_t kind, uint32_t id, std::string_view payload);
    // The common start of every sendQuery: the packet of the payload, kind
    // and id checked against each other, sealed.
    static std::shared_ptr<SendQuery> sealed(std::recursive_mutex* mutex, std::shared_ptr<Session> session,
                                             std::string_view payload, uint8_t kind, uint32_t id);

    // Under the mutex: neither done nor failed; failed; of kind query.
    bool busy() const;
    bool error() const;
    bool isQuery() const;
    State state() const;
    // Why it failed; None while it has not.
    Failure failure() const;
    // A copy of the result bytes, under the mutex.
    std::string resultBytes() const;

    // Answers a received query through its session (std::invalid_argument
    // "Packet is not query" for anything but kind 1). May be called more
    // than once; the query itself does not change.
    std::shared_ptr<SendQuery> sendResult(std::string_view payload);

    // The two steps of the packet (before the query is handed over).
    void makePacket(std::string_view payload);
    void sealPacket();

    // Set by the session's worker, under the mutex. A query fails only
    // through fail or expireAfter, which carry the reason.
    void setState(State state);
    void complete(std::string_view payload);
    // Fails a busy query for `why`; a query that has ended keeps its end
    // (the first reason stands).
    void fail(Failure why);
    // Fails the query when it is still busy after `timeoutMs` since it was
    // made; true when it did. Under the mutex.
    bool expireAfter(int64_t nowMs, int64_t timeoutMs);

    std::recursive_mutex* const mutex;
    const std::shared_ptr<Session> session;
    const int64_t created;  // steady-clock ms (steadyMs), not engine time: the time factor must not stretch it
    uint32_t id = 0;
    uint8_t kind = 0;
    std::string packet;  // the sealed bytes of an outgoing packet

private:
    std::string _result;
    State _state = State::Created;
    Failure _failure = Failure::None;
};

// The script's words for a failure: "timed out", "link closed", "not
// connected" (empty for None).
const char* failureText(SendQuery::Failure failure);

// The steady clock in ms, the time of query expiry.
int64_t steadyMs();

}  // namespace vek::int_network
