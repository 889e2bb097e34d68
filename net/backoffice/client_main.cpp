#include "net/backoffice/client_main.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/config_download.h"
#include "base/logging.h"
#include "base/vek_params.h"
#include "engine/core/engine_time.h"
#include "engine/http/http_request_task.h"
#include "engine/http/http_transfer_settings.h"
#include "net/backoffice/backoffice_message.h"
#include "net/backoffice/reply_inbox.h"
#include "net/backoffice/reply_reader.h"
#include "net/backoffice/request_tree.h"
#include "script/clock.h"

namespace vek {

namespace {

constexpr const char* kSidWrongText = "sid wrong";
constexpr const char* kNoConnectionText = "no connection to server";
constexpr const char* kBadRxDataText = "bad rx data";

// With a reply budget, the results are written this many queries at a time,
// and their done callbacks called, before the budget is looked at again.
constexpr size_t kResultsPerStep = 64;

std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ClientMain>& instanceSlot() {
    static std::shared_ptr<ClientMain> client;
    return client;
}

// The template with its "%s" replaced by the index ("%%" stands for "%";
// nothing else of a printf format has a meaning here, so a template from the
// configuration can never read arguments that are not there), cut to the
// template's length plus 15 characters.
std::string formatUrl(const std::string& urlTemplate, const std::string& index) {
    std::string url;
    bool indexPlaced = false;
    for (size_t i = 0; i < urlTemplate.size(); ++i) {
        if (urlTemplate[i] == '%' && i + 1 < urlTemplate.size()) {
            const char next = urlTemplate[i + 1];
            if (next == '%') {
                url.push_back('%');
                ++i;
                continue;
            }
            if (next == 's' && !indexPlaced) {
                url += index;
                indexPlaced = true;
                ++i;
                continue;
            }
        }
        url.push_back(urlTemplate[i]);
    }
    if (url.size() > urlTemplate.size() + 15)
        url.resize(urlTemplate.size() + 15);
    return url;
}

void endQuery(ClientQuery& query, int32_t code, const std::string& text) {
    query.busy = false;
    query.error = true;
    query.errorCode = code;
    query.errorText = text;
    query.done = nullptr;
}

}  // namespace

ClientMain::Settings ClientMain::Settings::fromParams(base::VekParams& params) {
    Settings settings;
    settings.pingMs = params.getInt("ping_ms", 0);
    settings.urlTemplate = params.getServerUrlTemplate(0);
    settings.allowPlainHttp = params.getBool("backoffice_plain_http", false);
    settings.cipher = params.settings().backOffice;
    settings.replyBudgetUs = kReplyBudgetUs;
    return settings;
}

// The reply of the batch under way as it is handed out: what the reading
// found, and how far through the batch the handing out has come.
struct ClientMain::Delivery {
    bool begun = false;
    // Every query of the batch not yet written ends with this.
    std::optional<ReplyError> batchEnd;
    std::optional<ReplyInbox::Arrival> arrival;
    // Queries of the batch written so far, in batch order.
    size_t written = 0;
    // Written and answered without error, their done callbacks not yet
    // called: busy until then.
    std::deque<std::shared_ptr<ClientQuery>> doneDue;
};

ClientMain::ClientMain(Settings settings) : _settings(std::move(settings)), _delivery(std::make_unique<Delivery>()) {
    if (!_settings.engineTime)
        _settings.engineTime = [] { return engine::getTimeMS(); };
    if (!_settings.workClockUs)
        _settings.workClockUs = [] {
            return std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    // Anything but https is refused, not only "http://": the transfer
    // library reads a template without a scheme, or with "http:/", as http.
    if (!_settings.allowPlainHttp && !_settings.urlTemplate.empty() &&
        !engine::http_settings::isHttpsUrl(_settings.urlTemplate)) {
        LOG_ERROR << "back office: a server URL that is not https is refused (backoffice_plain_http allows plain http)";
        _settings.urlTemplate.clear();
    }
    if (_settings.urlTemplate.empty())
        return;
    _task = engine::HttpRequestTask::create();
    // The library holds the transfer and its redirects to https itself.
    _task->setHttpsOnly(!_settings.allowPlainHttp);
    _task->setMaxBodyBytes(kMaxReplyBytes);
    // The task ends where its transfer ends, on the HTTP worker, which reads
    // the reply there into the inbox; the main thread only looks in it.
    _task->setEventsOnMainThread(false);
    _inbox = std::make_shared<ReplyInbox>(_settings.cipher, _settings.beforeReplyRead);
    ReplyInbox::listenTo(_inbox, *_task);
    setIndex("");
}

ClientMain::~ClientMain() {
    if (!_task)
        return;
    // A transfer still under way, or a reply being read, ends into the
    // inbox, which the task's listeners keep; nothing reaches this client.
    // Its listeners stay: the worker may be calling them right now.
    _inbox->abandon();
    if (_task->isBusy())
        _task->stop();
}

std::shared_ptr<ClientMain> ClientMain::instance() {
    std::lock_guard lock(instanceMutex());
    return instanceSlot();
}

void ClientMain::setInstance(std::shared_ptr<ClientMain> client) {
    std::shared_ptr<ClientMain> previous;
    {
        std::lock_guard lock(instanceMutex());
        previous = std::exchange(instanceSlot(), std::move(client));
    }
    // The old client goes outside the lock: its destructor touches its task.
}

void ClientMain::addQuery(std::shared_ptr<ClientQuery> query) {
    if (!query)
        throw std::invalid_argument("query = null");
    std::lock_guard lock(_mutex);
    query->owner = weak_from_this();
    _pending.push_back(std::move(query));
}

std::shared_ptr<ClientQuery> ClientMain::query(int32_t app, std::string func, std::string par,
                                               ClientQuery::DoneFunction done) {
    auto made = std::make_shared<ClientQuery>(app, std::move(func), std::move(par), _settings.engineTime());
    made->done = std::move(done);
    addQuery(made);
    return made;
}

void ClientMain::update() {
    const int64_t start = _settings.replyBudgetUs > 0 ? _settings.workClockUs() : 0;
    std::unique_lock lock(_mutex);
    // A done callback that comes back here finds the update under way,
    // which goes on once the callback returns.
    if (_callingDone)
        return;
    if (_exchange.state == Exchange::Sent)
        collectArrival();
    if (_exchange.state == Exchange::Done && !deliverReply(lock, start))
        return;
    if (_exchange.state != Exchange::Idle || _pending.empty() || !_task)
        return;
    chooseBatch();
    if (_exchange.queries.empty())
        return;
    for (const std::shared_ptr<ClientQuery>& query : _exchange.queries)
        query->error = false;
    _exchange.transportFailed = false;
    buildRequest(_exchange);
}

void ClientMain::chooseBatch() {
    if (_settings.pingMs <= 0) {
        _exchange.queries.swap(_pending);
        return;
    }
    const int32_t now = _settings.engineTime();
    size_t ready = 0;
    while (ready < _pending.size() &&
           static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(_pending[ready]->createdMs)) >=
               _settings.pingMs)
        ++ready;
    _exchange.queries.assign(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(ready));
    _pending.erase(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(ready));
}

void ClientMain::buildRequest(Exchange& exchange) {
    const std::string body = encodeRequest(makeRequestTree(exchange.queries, _sid), _settings.cipher);
    exchange.state = Exchange::Sent;
    exchange.sentTick = script::getTickMs64();
    _inbox->expect(exchange.queries.size());
    _task->setPostData(std::vector<uint8_t>(body.begin(), body.end()));
    if (!_task->run()) {
        // The task refused to start: the batch fails as a lost connection.
        for (const std::shared_ptr<ClientQuery>& query : exchange.queries)
            query->error = true;
        exchange.transportFailed = true;
        exchange.state = Exchange::Done;
    }
}

void ClientMain::collectArrival() {
    std::optional<ReplyInbox::Arrival> arrival = _inbox->take();
    if (!arrival)
        return;
    _exchange.transportFailed = arrival->transportFailed;
    _exchange.replyTick = arrival->tick;
    _delivery->arrival = std::move(arrival);
    _exchange.state = Exchange::Done;
}

bool ClientMain::deliverReply(std::unique_lock<std::recursive_mutex>& lock, int64_t start) {
    Delivery& delivery = *_delivery;
    if (!delivery.begun)
        beginDelivery();
    // Without a budget the batch is written whole before any done callback runs.
    const size_t step = _settings.replyBudgetUs > 0 ? kResultsPerStep : _exchange.queries.size();
    for (;;) {
        if (!delivery.doneDue.empty()) {
            const std::shared_ptr<ClientQuery> query = std::move(delivery.doneDue.front());
            delivery.doneDue.pop_front();
            // Finished just before its callback, which sees it so; nobody
            // else sees it finished before the callback has run.
            query->busy = false;
            // Taken only now, so that one dropped meanwhile is not called.
            ClientQuery::DoneFunction done = std::exchange(query->done, nullptr);
            if (done) {
                // Outside the mutex: a callback may take a lock of its own
                // and then come back to this client, and that order must be
                // the only one.
                _callingDone = true;
                lock.unlock();
                try {
                    done(query);
                } catch (...) {
                    lock.lock();
                    _callingDone = false;
                    // The rest of the batch takes its results uncalled.
                    for (const std::shared_ptr<ClientQuery>& uncalled : delivery.doneDue) {
                        uncalled->busy = false;
                        uncalled->done = nullptr;
                    }
                    delivery.doneDue.clear();
                    writeResults(_exchange.queries.size(), false);
                    endDelivery();
                    throw;
                }
                lock.lock();
                _callingDone = false;
            }
        } else if (delivery.written < _exchange.queries.size()) {
            writeResults(step, true);
        } else {
            break;
        }
        const bool left = !delivery.doneDue.empty() || delivery.written < _exchange.queries.size();
        if (left && budgetSpent(start))
            return false;
    }
    endDelivery();
    return true;
}

void ClientMain::endDelivery() {
    _exchange.queries.clear();
    *_delivery = Delivery();
    _exchange.state = Exchange::Idle;
}

bool ClientMain::budgetSpent(int64_t start) const {
    return _settings.replyBudgetUs > 0 && _settings.workClockUs() - start >= _settings.replyBudgetUs;
}

void ClientMain::beginDelivery() {
    Delivery& delivery = *_delivery;
    delivery.begun = true;
    const std::optional<ReplyInbox::Arrival>& arrival = delivery.arrival;
    if (_exchange.transportFailed) {
        // An answer past the bound was not read on: what came is a bad reply, not a lost link.
        if (arrival && arrival->transferResult == engine::HttpRequestTask::kBodyTooLarge) {
            endBatch(kBadRxData, kBadRxDataText, badReplyLine(arrival->transferError));
            return;
        }
        const std::string line = arrival ? base::httpRxErrorLine(arrival->transferResult, arrival->httpStatus,
                                                                 _task->getUrl(), arrival->transferError)
                                         : std::string();
        endBatch(kNoConnection, kNoConnectionText, line, true);
        return;
    }
    const ParsedReply& parsed = arrival->reply;
    if (parsed.fault != ReplyFault::None) {
        endBatch(kBadRxData, kBadRxDataText, badReplyLine(parsed.detail));
        return;
    }
    const ReadReply& reply = parsed.read;
    if (!reply.headerRead) {
        endBatch(kBadRxData, kBadRxDataText, badReplyLine(reply.problem));
        return;
    }
    if (reply.time != 0)
        synchroniseClock(reply.time, reply.dur);
    bool login = false;
    for (const std::shared_ptr<ClientQuery>& query : _exchange.queries)
        login = login || (query->func == "login" && query->app == 1000);
    if (login) {
        _sid = reply.sid;
    } else if (reply.sid != _sid) {
        delivery.batchEnd = ReplyError{kSidWrong, kSidWrongText};
        setError(kSidWrong, kSidWrongText, false);
        return;
    }
    if (reply.batchError) {
        if (reply.batchError->code == kSidWrong)
            _sid.clear();
        delivery.batchEnd = reply.batchError;
        setError(reply.batchError->code, reply.batchError->text, false);
    }
}

void ClientMain::writeResults(size_t count, bool callDone) {
    Delivery& delivery = *_delivery;
    const size_t end = std::min(_exchange.queries.size(), delivery.written + count);
    for (; delivery.written < end; ++delivery.written) {
        const size_t i = delivery.written;
        ClientQuery& query = *_exchange.queries[i];
        if (delivery.batchEnd) {
            endQuery(query, delivery.batchEnd->code, delivery.batchEnd->text);
            continue;
        }
        ReadReply& reply = delivery.arrival->reply.read;
        if (i >= reply.results.size()) {
            // A reply that ends early or breaks off in a malformed element:
            // what is left of the batch has no readable result.
            if (i == reply.results.size()) {
                tell(badReplyLine(reply.problem));
                setError(kBadRxData, kBadRxDataText, false);
            }
            endQuery(query, kBadRxData, kBadRxDataText);
            continue;
        }
        ReadResult& result = reply.results[i];
        if (result.error) {
            // The error is this query's own: the rest of the batch goes on.
            endQuery(query, result.error->code, result.error->text);
            setError(result.error->code, result.error->text, false);
            continue;
        }
        query.data = std::move(result.data);
        if (result.info)
            result.info->applyTo(_info);
        // One with a done callback stays busy until the callback's turn
        // comes, which may be an update later.
        if (callDone && query.done) {
            delivery.doneDue.push_back(_exchange.queries[i]);
            continue;
        }
        query.busy = false;
        query.done = nullptr;
    }
}

void ClientMain::synchroniseClock(int64_t time, int64_t dur) {
    const int64_t now = script::getTickMs64();
    const int64_t serverNow = time + (now - _exchange.replyTick);
    const int64_t network = (_exchange.replyTick - _exchange.sentTick) - dur;
    const int64_t estimate = _serverTime + (now - _syncTick);
    if (_serverTime == 0 || network < _syncLag || estimate < serverNow - 10 || estimate > serverNow + network + 10) {
        _serverTime = serverNow + network / 2;
        _syncLag = network;
        _syncTick = now;
    }
}

std::string ClientMain::badReplyLine(const std::string& what) {
    return "back-office reply: " + what + " (error " + std::to_string(kBadRxData) + " \"" + kBadRxDataText + "\")";
}

void ClientMain::tell(const std::string& line) {
    if (!line.empty())
        LOG_ERROR << line;
}

void ClientMain::endBatch(int32_t code, const char* text, const std::string& line, bool overwrite) {
    tell(line);
    _delivery->batchEnd = ReplyError{code, text};
    setError(code, text, overwrite);
}

void ClientMain::setError(int32_t code, const std::string& text, bool overwrite) {
    if (_hasError && !overwrite)
        return;
    _hasError = true;
    _errorCode = code;
    _errorText = text;
}

void ClientMain::setIndex(const std::string& index) {
    std::lock_guard lock(_mutex);
    _index = index;
    if (_task)
        _task->setUrl(formatUrl(_settings.urlTemplate, index));
}

std::string ClientMain::getIndex() const {
    std::lock_guard lock(_mutex);
    return _index;
}

std::string ClientMain::getUrl() const {
    std::lock_guard lock(_mutex);
    return _task ? _task->getUrl() : std::string();
}

std::string ClientMain::getSid() const {
    std::lock_guard lock(_mutex);
    return _sid;
}

void ClientMain::setSid(const std::string& sid) {
    std::lock_guard lock(_mutex);
    _sid = sid;
}

void ClientMain::clearSid() { setSid(std::string()); }

int64_t ClientMain::getServerTime() const {
    std::lock_guard lock(_mutex);
    if (_serverTime == 0)
        return 0;
    return _serverTime + (script::getTickMs64() - _syncTick);
}

bool ClientMain::hasError() const {
    std::lock_guard lock(_mutex);
    return _hasError;
}

int32_t ClientMain::getErrorCode() const {
    std::lock_guard lock(_mutex);
    return _errorCode;
}

std::string ClientMain::getErrorText() const {
    std::lock_guard lock(_mutex);
    return _errorText;
}

void ClientMain::resetError() {
    std::lock_guard lock(_mutex);
    _hasError = false;
}

ClientMain::Info ClientMain::getInfo() const {
    std::lock_guard lock(_mutex);
    return _info;
}

void ClientMain::setInfo(const Info& info) {
    std::lock_guard lock(_mutex);
    _info = info;
}

void ClientMain::dropDoneFunctions() {
    std::lock_guard lock(_mutex);
    for (const std::shared_ptr<ClientQuery>& query : _pending)
        query->done = nullptr;
    for (const std::shared_ptr<ClientQuery>& query : _exchange.queries)
        query->done = nullptr;
}

size_t ClientMain::pendingCount() const {
    std::lock_guard lock(_mutex);
    return _pending.size();
}

uint8_t ClientMain::exchangeState() const {
    std::lock_guard lock(_mutex);
    // A reading that has arrived is the reply waiting to be handed out.
    if (_exchange.state == Exchange::Sent && _inbox->hasArrived())
        return Exchange::Done;
    return _exchange.state;
}

}  // namespace vek
