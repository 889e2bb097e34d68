/*
 * Carries one packet's state between a session's worker and the scripts that poll it. An outgoing
 * query comes from sealed and then moves through setState, complete, fail or expireAfter; an
 * incoming one comes from received, already Done, and can be answered with sendResult. The
 * accessors and state changes lock the shared mutex themselves, while the two factories fill a
 * query that nobody else can see yet.
 */
#include "net/terminal/send_query.h"

#include <chrono>
#include <stdexcept>

#include "net/terminal/packet.h"

namespace vek::int_network {

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The mutex is kept as a bare pointer and must outlive the query; the session is kept alive by the
// query itself.
SendQuery::SendQuery(std::recursive_mutex* mutex, std::shared_ptr<Session> session)
    : mutex(mutex), session(std::move(session)), created(steadyMs()) {}

std::shared_ptr<SendQuery> SendQuery::received(std::recursive_mutex* mutex, std::shared_ptr<Session> session,
                                               uint8_t kind, uint32_t id, std::string_view payload) {
    auto query = std::make_shared<SendQuery>(mutex, std::move(session));
    query->kind = kind;
    query->id = id;
    query->_result.assign(payload);
    query->_state = State::Done;
    return query;
}

std::shared_ptr<SendQuery> SendQuery::sealed(std::recursive_mutex* mutex, std::shared_ptr<Session> session,
                                             std::string_view payload, uint8_t kind, uint32_t id) {
    // A given id is accepted only for a result, which must carry the id of the query it answers;
    // an id of 0 passes with either kind.
    if (id != 0 && kind != static_cast<uint8_t>(PacketKind::Result))
        throw std::logic_error("bad query id");
    auto query = std::make_shared<SendQuery>(mutex, std::move(session));
    query->makePacket(payload);
    // makePacket has already written the kind byte from the initial 0; sealPacket writes it again
    // from this value.
    query->kind = kind;
    query->id = id;
    // Sealing also replaces an id of 0, so the returned query carries the id that its packet
    // bears.
    query->sealPacket();
    return query;
}

bool SendQuery::busy() const {
    std::lock_guard lock(*mutex);
    // Relies on the order of State: Created, Writing and Written come before Done, and Failed
    // after it.
    return _state < State::Done;
}

bool SendQuery::error() const {
    std::lock_guard lock(*mutex);
    return _state == State::Failed;
}

bool SendQuery::isQuery() const {
    std::lock_guard lock(*mutex);
    return kind == static_cast<uint8_t>(PacketKind::Query);
}

SendQuery::State SendQuery::state() const {
    std::lock_guard lock(*mutex);
    return _state;
}

SendQuery::Failure SendQuery::failure() const {
    std::lock_guard lock(*mutex);
    return _failure;
}

std::string SendQuery::resultBytes() const {
    std::lock_guard lock(*mutex);
    return _result;
}

std::shared_ptr<SendQuery> SendQuery::sendResult(std::string_view payload) {
    std::lock_guard lock(*mutex);
    if (kind != static_cast<uint8_t>(PacketKind::Query))
        throw std::invalid_argument("Packet is not query");
    // Called with the mutex held, which is recursive, so a session may lock it again on this
    // thread. The id passed on is the received query's own, which ties the answer to it.
    return session->sendQuery(payload, static_cast<uint8_t>(PacketKind::Result), id);
}

void SendQuery::makePacket(std::string_view payload) { packet = makePacketBytes(payload, kind); }

void SendQuery::sealPacket() { sealPacketBytes(packet, kind, id); }

void SendQuery::setState(State state) {
    std::lock_guard lock(*mutex);
    _state = state;
}

void SendQuery::complete(std::string_view payload) {
    std::lock_guard lock(*mutex);
    _result.assign(payload);
    _state = State::Done;
}

void SendQuery::fail(Failure why) {
    std::lock_guard lock(*mutex);
    // A query that is Done or Failed keeps its state and its first reason, so a late failure
    // changes nothing.
    if (_state >= State::Done)
        return;
    _state = State::Failed;
    _failure = why;
}

bool SendQuery::expireAfter(int64_t nowMs, int64_t timeoutMs) {
    std::lock_guard lock(*mutex);
    // The limit itself still counts as in time: with 2000 ms, a query made at 1000 is kept at 3000
    // and fails at 3001.
    if (_state >= State::Done || nowMs - created <= timeoutMs)
        return false;
    // Locks the mutex a second time on this thread, which works only because it is recursive.
    fail(Failure::TimedOut);
    return true;
}

const char* failureText(SendQuery::Failure failure) {
    switch (failure) {
        case SendQuery::Failure::TimedOut:
            return "timed out";
        case SendQuery::Failure::LinkClosed:
            return "link closed";
        case SendQuery::Failure::NotConnected:
            return "not connected";
        case SendQuery::Failure::None:
            // Leaves the switch for the empty text below, which also serves a value outside the
            // enum.
            break;
    }
    return "";
}

}  // namespace vek::int_network
