#include "net/backoffice/client_main.h"

#include <stdexcept>
#include <utility>

#include "base/logging.h"
#include "base/vek_params.h"
#include "engine/core/engine_time.h"
#include "engine/http/http_request_task.h"
#include "engine/http/http_transfer_settings.h"
#include "net/backoffice/backoffice_message.h"
#include "net/backoffice/reply_reader.h"
#include "net/backoffice/request_tree.h"
#include "script/clock.h"

namespace vek {

namespace {

constexpr const char* kSidWrongText = "sid wrong";
constexpr const char* kNoConnectionText = "no connection to server";
constexpr const char* kBadRxDataText = "bad rx data";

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
    return settings;
}

ClientMain::ClientMain(Settings settings) : _settings(std::move(settings)) {
    if (!_settings.engineTime)
        _settings.engineTime = [] { return engine::getTimeMS(); };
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
    setIndex("");
    _task->addEventListener(engine::AsyncTask::COMPLETE,
                            engine::EventCallback::member<&ClientMain::onHttpComplete>(this));
    _task->addEventListener(engine::AsyncTask::ERROR, engine::EventCallback::member<&ClientMain::onHttpError>(this));
}

ClientMain::~ClientMain() {
    if (!_task)
        return;
    // A transfer still under way ends without reaching this client.
    _task->removeEventListeners(this);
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
    std::vector<std::shared_ptr<ClientQuery>> answered;
    {
        std::lock_guard lock(_mutex);
        if (_exchange.state == Exchange::Done) {
            if (_exchange.transportFailed)
                setError(kNoConnection, kNoConnectionText, true);
            _exchange.state = Exchange::Idle;
            // The batch is let go however the processing ends.
            struct ReleaseBatch {
                Exchange& exchange;
                ~ReleaseBatch() {
                    exchange.queries.clear();
                    exchange.reply.clear();
                }
            } release{_exchange};
            parseReply(_exchange, answered);
        }
    }
    // Outside the mutex: a callback may take a lock of its own and then come
    // back to this client, and that order must be the only one. Each is taken
    // only now, so that one dropped by an earlier callback is not called; one
    // that throws leaves update before the next batch is sent.
    for (const std::shared_ptr<ClientQuery>& query : answered) {
        ClientQuery::DoneFunction done;
        {
            std::lock_guard lock(_mutex);
            done = std::exchange(query->done, nullptr);
        }
        if (done)
            done(query);
    }
    std::lock_guard lock(_mutex);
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
    _task->setPostData(std::vector<uint8_t>(body.begin(), body.end()));
    if (!_task->run()) {
        // The task refused to start: the batch fails as a lost connection.
        for (const std::shared_ptr<ClientQuery>& query : exchange.queries)
            query->error = true;
        exchange.transportFailed = true;
        exchange.state = Exchange::Done;
    }
}

void ClientMain::onHttpComplete(engine::Event*) {
    std::lock_guard lock(_mutex);
    if (_exchange.state != Exchange::Sent)
        return;
    std::vector<uint8_t> bytes;
    _task->swapResponse(bytes);
    _exchange.reply.assign(bytes.begin(), bytes.end());
    _exchange.replyTick = script::getTickMs64();
    _exchange.state = Exchange::Done;
}

void ClientMain::onHttpError(engine::Event*) {
    std::lock_guard lock(_mutex);
    if (_exchange.state != Exchange::Sent)
        return;
    LOG_ERROR << "http rx error=" << _task->getTransferResult() << " code=" << _task->getHttpStatus()
              << " url=" << _task->getUrl();
    for (const std::shared_ptr<ClientQuery>& query : _exchange.queries)
        query->error = true;
    _exchange.transportFailed = true;
    _exchange.state = Exchange::Done;
}

void ClientMain::parseReply(Exchange& exchange, std::vector<std::shared_ptr<ClientQuery>>& answered) {
    bool login = false;
    for (const std::shared_ptr<ClientQuery>& query : exchange.queries) {
        query->busy = false;
        login = login || (query->func == "login" && query->app == 1000);
    }
    if (exchange.transportFailed) {
        endAll(kNoConnection, kNoConnectionText);
        return;
    }
    DecodedReply decoded = decodeReply(exchange.reply, _settings.cipher);
    exchange.reply.clear();
    if (decoded.fault != ReplyFault::None) {
        if (decoded.fault == ReplyFault::Undecodable) {
            LOG_ERROR << "back-office reply: " << decoded.detail;
        }
        endAll(kBadRxData, kBadRxDataText);
        setError(kBadRxData, kBadRxDataText, false);
        return;
    }
    const ReadReply reply = readReply(decoded.tree, exchange.queries.size());
    if (!reply.headerRead) {
        LOG_ERROR << "back-office reply: " << reply.problem;
        endAll(kBadRxData, kBadRxDataText);
        setError(kBadRxData, kBadRxDataText, false);
        return;
    }
    if (reply.time != 0)
        synchroniseClock(reply.time, reply.dur);
    if (login) {
        _sid = reply.sid;
    } else if (reply.sid != _sid) {
        endAll(kSidWrong, kSidWrongText);
        setError(kSidWrong, kSidWrongText, false);
        return;
    }
    if (reply.batchError) {
        if (reply.batchError->code == kSidWrong)
            _sid.clear();
        endAll(reply.batchError->code, reply.batchError->text);
        setError(reply.batchError->code, reply.batchError->text, false);
        return;
    }
    for (size_t i = 0; i < exchange.queries.size(); ++i) {
        const std::shared_ptr<ClientQuery>& query = exchange.queries[i];
        if (i >= reply.results.size()) {
            // A reply that ends early or breaks off in a malformed element:
            // what is left of the batch has no readable result.
            LOG_ERROR << "back-office reply: " << reply.problem;
            for (size_t j = i; j < exchange.queries.size(); ++j)
                endQuery(*exchange.queries[j], kBadRxData, kBadRxDataText);
            setError(kBadRxData, kBadRxDataText, false);
            return;
        }
        const ReadResult& result = reply.results[i];
        if (result.error) {
            // The error is this query's own: the rest of the batch goes on.
            endQuery(*query, result.error->code, result.error->text);
            setError(result.error->code, result.error->text, false);
            continue;
        }
        query->data = result.data;
        if (result.info)
            result.info->applyTo(_info);
        answered.push_back(query);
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

void ClientMain::setError(int32_t code, const std::string& text, bool overwrite) {
    if (_hasError && !overwrite)
        return;
    _hasError = true;
    _errorCode = code;
    _errorText = text;
}

void ClientMain::endAll(int32_t code, const std::string& text) {
    for (const std::shared_ptr<ClientQuery>& query : _exchange.queries)
        endQuery(*query, code, text);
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
    return _exchange.state;
}

}  // namespace vek
