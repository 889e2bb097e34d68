#pragma once
// One request to a script thread: the serialised argument given to send and
// the serialised result given to setResult. It is busy from send until a
// result is set or it fails; a failed query (refused by send, still queued
// when its job ended, or taken by a run of a script that ended without
// answering it) is never answered. Every accessor takes the
// query's own mutex, so the sending and the answering thread may use it at
// once.
#include <mutex>
#include <string>

namespace lua::threads {

class ThreadJobQuery {
public:
    ThreadJobQuery() = default;
    explicit ThreadJobQuery(std::string argument) : _argument(std::move(argument)) {}

    bool busy() const;
    // Failed and no longer busy, unless it was answered: an answer is kept.
    void fail();
    // Answered: stores the result and clears busy.
    void setResult(std::string bytes);
    // A copy of the result, with the two flags.
    std::string getResult(bool& failed, bool& busy) const;
    // Empty for a refused query.
    std::string getArgument() const;

private:
    mutable std::mutex _mutex;
    bool _busy = true;
    bool _failed = false;
    std::string _argument;
    std::string _result;
};

}  // namespace lua::threads
