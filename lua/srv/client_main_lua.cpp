// The client's functions read and write its fields under its own mutex
// (each ClientMain getter and setter locks; read-modify-write steps take
// ClientMain::lock around both). Done functions never throw into the
// client: what fails in one is logged and stays with its query.
#include "lua/srv/client_main_lua.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/build_mode.h"
#include "base/logging.h"
#include "base/script_stop.h"
#include "base/vek_params.h"
#include "engine/core/log.h"
#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"
#include "lua/script/lua_serializer.h"
#include "lua/world/bind_module.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/script_error_handlers.h"
#include "net/backoffice/client_main.h"

namespace lua::srv {
namespace {

// What a done function that raised leaves on its query.
constexpr int32_t kDoneFunctionFailed = -1;

// Asked once, in init: the script's APP_BUILDING keeps the answer from then.
bool appBuilding() { return base::collectsBundle(base::buildMode(base::VekParams::current())); }

// Keeps the low 32 bits and reads them as signed: 4294967295 gives -1, and 4294967301 gives 5.
int32_t integerArgument(lua_State* L, int index) {
    return static_cast<int32_t>(static_cast<uint32_t>(luaL_checkinteger(L, index)));
}

// An index given as a number is a terminal's number, 0 to 2^32 - 1: one
// outside is an argument error, never wrapped onto another terminal.
uint32_t terminalIndexArgument(lua_State* L, int index) {
    const lua_Integer value = luaL_checkinteger(L, index);
    // Checked before the cast, which therefore loses nothing: 4294967295 passes, 4294967296 and -1
    // raise an argument error.
    luaL_argcheck(L, value >= 0 && value <= lua_Integer{UINT32_MAX}, index, "out of range");
    return static_cast<uint32_t>(value);
}

// The length is passed along, so zero bytes inside the text are kept.
void pushText(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

// A read-modify-write of the client's info block.
template <class Change>
void changeInfo(vek::ClientMain& client, Change change) {
    // Held from the read to the write: without it, a change made by another thread in between
    // would be overwritten with the older copy. The mutex is recursive, so the getter and the
    // setter can lock it again. If change throws, setInfo is not reached and the lock is released
    // on the way out.
    auto lock = client.lock();
    vek::ClientMain::Info info = client.getInfo();
    change(info);
    client.setInfo(info);
}

// The credit is a figure of money: a change that would carry it past a
// 64-bit integer is refused before anything is written, never wrapped.
std::string creditRefusal(const char* name, lua_Integer n, int64_t credit) {
    return std::string(name) + ": " + std::to_string(n) + " would take the credit " + std::to_string(credit) +
           " beyond math.mininteger ... math.maxinteger; the credit is left as it was";
}

// Adds n to the credit, or takes it away.
void changeCredit(vek::ClientMain& client, const char* name, lua_Integer n, bool takeAway) {
    // The sum is worked out on the copy of the info block. Taking away has its own branch, since
    // adding -n would itself overflow for math.mininteger. With a credit of 9223372036854775807,
    // adding 1 is refused; a result below zero is not, so 10 less 30 leaves -20.
    changeInfo(client, [name, n, takeAway](vek::ClientMain::Info& info) {
        const int64_t before = info.credit;
        const bool beyond = takeAway ? __builtin_sub_overflow(before, n, &info.credit)
                                     : __builtin_add_overflow(before, n, &info.credit);
        // Thrown before the info block is written back: the credit stays as it was.
        if (beyond)
            throw std::overflow_error(creditRefusal(name, n, before));
    });
}

// Records a failure on the query itself, under the client's mutex as long as the client exists.
// The owner is declared before the lock so that the mutex is released before what may be the last
// reference to its client goes.
void markFailed(const std::shared_ptr<vek::ClientQuery>& query, int32_t code, const std::string& text) {
    std::shared_ptr<vek::ClientMain> owner = query->owner.lock();
    std::unique_lock<std::recursive_mutex> lock;
    if (owner)
        lock = owner->lock();
    query->error = true;
    query->errorCode = code;
    query->errorText = text;
}

}  // namespace

// Does not return: the text is logged first, so it is in the log even if a caller catches the
// exception.
void raiseLogged(const std::string& text) {
    engine::log::error(text);
    throw std::runtime_error(text);
}

// Gives this world's client or throws. A client that did not exist yet when init ran is looked up
// again here; once found, it is kept until teardown.
std::shared_ptr<vek::ClientMain> ClientMainClass::client() {
    if (!_client)
        _client = vek::ClientMain::instance();
    if (!_client)
        throw std::runtime_error("no back-office client");
    return _client;
}

void ClientMainClass::receive(const WorldDoneLink::Arrival& arrival) {
    // The main world, from the client's per-frame step: no script runs now.
    lua_State* L = currentState();
    // What already waits in the link runs before the arrival handed in.
    deliverArrivals(L);
    if (arrival.query)
        runDone(L, arrival.id, arrival.query);
}

// Runs the done functions whose answers wait in the link. A done function may call srv functions,
// which come here again: the flag makes that inner call return at once, and the outer loop carries
// on with the rest. After teardown there is no link and nothing happens.
void ClientMainClass::deliverArrivals(lua_State* L) {
    if (_delivering || !_link)
        return;
    _delivering = true;
    // Clears the flag also when an exception leaves the loop; otherwise this world would deliver
    // nothing more.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{_delivering};
    for (const WorldDoneLink::Arrival& arrival : _link->take()) {
        // An arrival without a query calls nothing: it just drops the function kept under its id.
        if (arrival.query)
            runDone(L, arrival.id, arrival.query);
        else
            _doneFunctions.erase(arrival.id);
    }
}

// True while a done function for this query is still registered. Queries are compared by address
// through the weak reference; one that is already gone gives null and so matches no query.
bool ClientMainClass::owesDone(const vek::ClientQuery& query) const {
    return std::any_of(_doneFunctions.begin(), _doneFunctions.end(),
                       [&](const auto& entry) { return entry.second.query.lock().get() == &query; });
}

// Runs the done function kept under the id, at most once: an id that is no longer in the map was
// run or dropped before, and the call is ignored.
void ClientMainClass::runDone(lua_State* L, uint64_t id, const std::shared_ptr<vek::ClientQuery>& query) {
    const auto found = _doneFunctions.find(id);
    if (found == _doneFunctions.end())
        return;
    // Forgotten before it runs: inside it, its query is no longer busy.
    LuaIntf::LuaRef function = std::move(found->second.function);
    // The function now lives in the local reference alone. It may make new queries and so change
    // the map, which is why the iterator is not used after this.
    _doneFunctions.erase(found);
    std::string data;
    {
        // The state is checked and the data copied under the client's mutex, and the block ends
        // before the script runs: a done function must not keep the client's other threads
        // waiting.
        std::shared_ptr<vek::ClientMain> owner = query->owner.lock();
        std::unique_lock<std::recursive_mutex> lock;
        if (owner)
            lock = owner->lock();
        // The client calls done functions only for queries answered without
        // error; a query in another state is left as it is.
        if (query->busy || query->error) {
            // The function has already been taken from the map, so it will not run for this query
            // later either.
            engine::log::error(query->busy ? "no result" : "query error");
            return;
        }
        data = query->data;
    }
    // The stack height to return to. The answer's value is pushed at top + 1, and the call below
    // refers to it by that place.
    const int top = lua_gettop(L);
    try {
        // An answer without data reaches the script as nil.
        if (data.empty())
            lua_pushnil(L);
        else
            qm2::unserializeLuaPush(L, data);
    } catch (const std::exception& error) {
        // Removes whatever was pushed before the data proved unreadable. The done function is not
        // called, and the query carries the error instead.
        lua_settop(L, top);
        engine::log::error(std::string("srv done: ") + error.what());
        markFailed(query, vek::ClientMain::kBadRxData, "bad rx data");
        return;
    }
    // done(nil, value): the answer's value is the second argument.
    LuaIntf::callScript(
        L,
        [&query, &function, L](const std::string& text) {
            // A script that was ended by a stop is logged as information, any other failure as an
            // error. Both leave the query marked with kDoneFunctionFailed.
            if (base::script_stop::hasEndedAScript(L))
                LOG_INFO << base::script_stop::endedLine("srv done", luaUnit::placeOfFunction(L, function));
            else
                engine::log::error("srv done: " + text);
            markFailed(query, kDoneFunctionFailed, text);
        },
        function, LuaIntf::LuaRef(), LuaIntf::StackValue{top + 1});
    lua_settop(L, top);
}

// Client:query(app, func, par, done), with par and done optional. Waiting answers are delivered
// first, then the arguments are converted, the query is handed to the client, and the after-query
// functions run before the query object is returned.
int ClientMainClass::query(lua_State* L) {
    vek::ClientMain* self = LuaIntf::getSelf<vek::ClientMain>(L, 1);
    deliverArrivals(L);
    const int32_t app = integerArgument(L, 2);
    std::string func(LuaIntf::checkText(L, 3));
    std::string par;
    // An absent or nil parameter is sent as an empty text, without going through the serializer.
    if (!lua_isnoneornil(L, 4))
        par = qm2::serializeLua(L, 4, true);
    vek::ClientQuery::DoneFunction done;
    // Stays 0 for a query without a done function, so the lookup further down finds no entry for
    // it.
    uint64_t doneId = 0;
    if (LuaIntf::LuaRef function = LuaIntf::optionalHandler(L, 5); !function.isEmpty()) {
        doneId = ++_nextDoneId;
        // The Lua function stays in this world's map, and the callback given to the client is made
        // from the id alone. Thus the client holds no Lua reference, which must not be touched
        // from a foreign thread.
        _doneFunctions.emplace(doneId, DoneFunction{std::move(function)});
        done = _link->makeDone(doneId);
    }
    std::shared_ptr<vek::ClientQuery> made = self->query(app, std::move(func), std::move(par), std::move(done));
    // Its call cannot have come yet: calls reach this world only through
    // its own srv calls (or, in the main world, the client's update).
    if (const auto found = _doneFunctions.find(doneId); found != _doneFunctions.end())
        found->second.query = made;
    // Comes after the entry has been tied to its query, so owesDone already answers correctly for
    // it inside these functions.
    runAfterQueryFunctions(L);
    LuaIntf::LuaValue<std::shared_ptr<vek::ClientQuery>>::push(L, made);
    return 1;
}

// Runs the functions added with addAfterQueryFunc, in the order they were added. One of them may
// make a query itself: the flag keeps that query from starting the list again, which would
// otherwise never end.
void ClientMainClass::runAfterQueryFunctions(lua_State* L) {
    if (_runningAfterQuery)
        return;
    _runningAfterQuery = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{_runningAfterQuery};
    // A copy: a function may add another while the list runs.
    const std::vector<LuaIntf::LuaRef> functions = _afterQuery;
    for (const LuaIntf::LuaRef& function : functions)
        LuaIntf::callScript(L, LuaIntf::throwScriptError, function);
}

// Sets the two global flags, fetches the client, creates the link for answers and then registers
// the table srv, its class Client and the global Id functions. The functions capture this object,
// so it must outlive their use by scripts.
void ClientMainClass::init() {
    lua_State* L = state;
    lua_pushboolean(L, 0);
    lua_setglobal(L, "SERVER_APP");
    lua_pushboolean(L, appBuilding());
    lua_setglobal(L, "APP_BUILDING");

    // May still be null here; client() then asks again at the first use.
    _client = vek::ClientMain::instance();
    // In the main world the link calls receive as answers come. In another world it has no
    // receiver: answers wait in it until a script there calls an srv function or Client:query,
    // which run deliverArrivals.
    if (mask & luaUnit::kMainWorldMask)
        _link = std::make_shared<WorldDoneLink>([this](const WorldDoneLink::Arrival& a) { receive(a); });
    else
        _link = std::make_shared<WorldDoneLink>();

    LuaIntf::LuaBinding(L)
        .beginModule("srv")
        .addFunction("setIndex",
                     [this](lua_State* S) -> int {
                         // The functions of srv start with this call, except game_enabled. In a
                         // world without a receiver it is what gets done functions run, so a new
                         // srv function needs it too.
                         deliverArrivals(S);
                         std::string index;
                         // The real type is tested, so the string "007" keeps its zeros, while the
                         // number 7 or 7.0 becomes "7". A number such as 7.5 is an argument error.
                         if (lua_type(S, 1) == LUA_TNUMBER)
                             index = std::to_string(terminalIndexArgument(S, 1));
                         else
                             index = std::string(LuaIntf::checkText(S, 1));
                         client()->setIndex(index);
                         return 0;
                     })
        .addFunction("getSid", [this](lua_State* S) -> int {
            deliverArrivals(S);
            pushText(S, client()->getSid());
            return 1;
        })
        .addFunction("setSid", [this](lua_State* S) -> int {
            deliverArrivals(S);
            client()->setSid(std::string(LuaIntf::checkText(S, 1)));
            return 0;
        })
        .addFunction("clearSid", [this](lua_State* S) -> int {
            deliverArrivals(S);
            client()->clearSid();
            return 0;
        })
        .addFunction("isError",
                     [this](lua_State* S) -> int {
                         deliverArrivals(S);
                         const std::shared_ptr<vek::ClientMain> c = client();
                         // Held over all the reads, so that the flag, the code and the text belong
                         // to the same error. Without an error the result is a single false.
                         auto lock = c->lock();
                         if (!c->hasError()) {
                             lua_pushboolean(S, 0);
                             return 1;
                         }
                         lua_pushboolean(S, 1);
                         lua_pushinteger(S, c->getErrorCode());
                         pushText(S, c->getErrorText());
                         return 3;
                     })
        .addFunction("resetError", [this](lua_State* S) -> int {
            deliverArrivals(S);
            client()->resetError();
            return 0;
        })
        .addFunction("jackpotWin",
                     [this](lua_State* S) -> int {
                         deliverArrivals(S);
                         // One copy of the block serves both results, so the amount and the index
                         // belong together. Without a win the function returns nothing.
                         const vek::ClientMain::Info info = client()->getInfo();
                         if (info.jackpotWin <= 0)
                             return 0;
                         lua_pushinteger(S, info.jackpotWin);
                         lua_pushinteger(S, info.jackpotIdx);
                         return 2;
                     })
        .addFunction("jackpotReset",
                     [this](lua_State* S) -> int {
                         deliverArrivals(S);
                         // Both fields go in one locked change, so no reader sees the index
                         // cleared while the win still stands.
                         changeInfo(*client(), [](vek::ClientMain::Info& info) {
                             info.jackpotIdx = 0;
                             info.jackpotWin = 0;
                         });
                         return 0;
                     })
        .addFunction("invoiceStatus", [this](lua_State* S) -> int {
            deliverArrivals(S);
            lua_pushinteger(S, client()->getInfo().status);
            return 1;
        })
        .addFunction("getClient", [this](lua_State* S) -> int {
            deliverArrivals(S);
            LuaIntf::LuaValue<std::shared_ptr<vek::ClientMain>>::push(S, client());
            return 1;
        })
        .addFunction("game_enabled", [] { return true; })
        // The link at a glance, for status pages: {url = the request URL
        // ("" with no server configured), pending = queries waiting,
        // sending = a batch under way}.
        .addFunction("status",
                     [this](lua_State* S) -> int {
                         deliverArrivals(S);
                         const std::shared_ptr<vek::ClientMain> c = client();
                         lua_createtable(S, 0, 3);
                         // The three figures are read one after another without a common lock, so
                         // they can stem from slightly different moments.
                         pushText(S, c->getUrl());
                         lua_setfield(S, -2, "url");
                         lua_pushinteger(S, static_cast<lua_Integer>(c->pendingCount()));
                         lua_setfield(S, -2, "pending");
                         lua_pushboolean(S, c->exchangeState() != vek::ClientMain::Exchange::Idle);
                         lua_setfield(S, -2, "sending");
                         return 1;
                     })
        .beginClass<vek::ClientMain>("Client")
        .addFunction("query", [this](lua_State* S) -> int { return query(S); })
        .addFunction("addAfterQueryFunc",
                     [this](lua_State* S) -> int {
                         // Called for its check of the first argument; the result is not needed.
                         LuaIntf::getSelf<vek::ClientMain>(S, 1);
                         // The list belongs to this world, not to the client. A function added
                         // twice runs twice; one added while the list runs has its first turn
                         // after a later query.
                         _afterQuery.push_back(LuaIntf::checkHandler(S, 2));
                         // Leaves the client itself as the result, so calls can be chained.
                         lua_settop(S, 1);
                         return 1;
                     })
        .addFunction("getDen",
                     [](lua_State* S) -> int {
                         lua_pushinteger(S, LuaIntf::getSelf<vek::ClientMain>(S, 1)->getInfo().den);
                         return 1;
                     })
        .addFunction("setDen",
                     [](lua_State* S) -> int {
                         vek::ClientMain* c = LuaIntf::getSelf<vek::ClientMain>(S, 1);
                         // Read before the lock is taken, so a bad argument raises without the
                         // client being held.
                         const lua_Integer den = luaL_checkinteger(S, 2);
                         changeInfo(*c, [den](vek::ClientMain::Info& info) { info.den = den; });
                         lua_settop(S, 1);
                         return 1;
                     })
        .addFunction("getDenList",
                     [](lua_State* S) -> int {
                         LuaIntf::getSelf<vek::ClientMain>(S, 1);
                         lua_createtable(S, 0, 7);
                         // A set keyed by the value, not a sequence: list[50] is true and list[3]
                         // is nil. Scripts need pairs, since ipairs would stop after 2.
                         for (lua_Integer den : {1, 2, 5, 10, 50, 100, 200}) {
                             lua_pushboolean(S, 1);
                             lua_rawseti(S, -2, den);
                         }
                         return 1;
                     })
        .endClass()
        .endModule();

    // Bound on the state itself and not inside srv, so these become global functions. They do not
    // deliver waiting answers.
    LuaIntf::LuaBinding(L)
        .addFunction("IdClampCombWin", [](lua_State* S) -> int {
            // Gives the number back unchanged; what is left is the check that it is an integer.
            lua_pushinteger(S, luaL_checkinteger(S, 1));
            return 1;
        })
        .addFunction("IdCredit", [this](lua_State* S) -> int {
            lua_pushinteger(S, client()->getInfo().credit);
            return 1;
        })
        .addFunction("IdCreditInc",
                     [this](lua_State* S) -> int {
                         // A negative number is accepted and works the other way: IdCreditInc(-5)
                         // lowers the credit by 5.
                         changeCredit(*client(), "IdCreditInc", luaL_checkinteger(S, 1), false);
                         return 0;
                     })
        .addFunction("IdCreditDec",
                     [this](lua_State* S) -> int {
                         changeCredit(*client(), "IdCreditDec", luaL_checkinteger(S, 1), true);
                         return 0;
                     })
        .addFunction("IdInsurance", [this](lua_State* S) -> int {
            lua_pushinteger(S, client()->getInfo().insurance);
            return 1;
        })
        .addFunction("IdBank", [this](lua_State* S) -> int {
            lua_pushinteger(S, client()->getInfo().bank);
            return 1;
        });
}

// The link is closed before it is let go, since the client may still hold callbacks made from it
// and the main world's receiver points to this object. The kept Lua functions are released here
// because their references need the Lua state to be still open.
void ClientMainClass::teardown() {
    if (_link)
        _link->close();
    _link.reset();
    _doneFunctions.clear();
    _afterQuery.clear();
    _client.reset();
}

}  // namespace lua::srv
