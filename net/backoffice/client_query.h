#pragma once
// One back-office query: a server function with its parameter, and once its
// batch has been exchanged, its result or its error. Always held by
// std::shared_ptr: the client's queue and batch, the code that made it and
// its done callback share it.
//
// The maker fills app, func, par, createdMs, owner and optionally done, then
// hands the query to ClientMain::addQuery; from then on only the client writes
// it, on the main thread, under its mutex (ClientMain::lock). Done callbacks
// run on the main thread once the client has finished writing the query and
// let go of its mutex, so they read the query freely.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vek {

class ClientMain;

class ClientQuery {
public:
    using DoneFunction = std::function<void(const std::shared_ptr<ClientQuery>&)>;

    ClientQuery() = default;
    ClientQuery(int32_t app, std::string func, std::string par, int32_t createdMs)
        : app(app), func(std::move(func)), par(std::move(par)), createdMs(createdMs) {}

    int32_t app = 0;       // application number; 0 is not sent
    std::string func;      // server function name
    std::string par;       // the parameter, already in the compact encoding; empty is not sent
    std::string data;      // the "data" of the query's result, as received; empty = no value
    // Until the query has its result or error and, answered with a done
    // callback, until that callback's turn has come (cleared just before the
    // call, or as a dropped callback's query is handed out): whoever waits
    // for it to fall finds the callback's work done.
    bool busy = true;
    bool error = false;    // ended with an error; cleared when the query is sent
    int32_t createdMs = 0;  // engine time when the query was made
    int32_t errorCode = 0;  // valid when error
    std::string errorText;  // valid when error
    // Called at most once, on the main thread, when the query's result has
    // arrived without error; dropped uncalled when it ends with an error.
    DoneFunction done;
    // The client the query was made for.
    std::weak_ptr<ClientMain> owner;
};

}  // namespace vek
