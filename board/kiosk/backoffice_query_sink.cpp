/*
 * Turns a kiosk parameter text into a client query and hands back a handle through which the kiosk
 * credit polls it. The handle holds the query and a weak reference to the client; its getters go
 * through read(), which picks one field under the client's lock while the client lives. With no
 * client, the handle wraps a query already marked as ended, so the caller needs no separate path.
 */
#include "board/kiosk/backoffice_query_sink.h"

#include <string>
#include <utility>

#include "net/backoffice/client_main.h"

namespace board {
namespace {

// A query's state is written by the client under its mutex on the main
// thread; reading it under the same mutex keeps it whole.
class BackOfficeKioskQuery : public KioskQuery {
public:
    BackOfficeKioskQuery(std::weak_ptr<vek::ClientMain> client, std::shared_ptr<vek::ClientQuery> query)
        : _client(std::move(client)), _query(std::move(query)) {}

    bool busy() const override { return read([](const vek::ClientQuery& q) { return q.busy; }); }
    bool failed() const override { return read([](const vek::ClientQuery& q) { return q.error; }); }
    std::string failure() const override {
        return read([](const vek::ClientQuery& q) { return q.error ? q.errorText : std::string(); });
    }
    std::string resultData() const override {
        return read([](const vek::ClientQuery& q) { return q.data; });
    }

private:
    // The field functions return by value, so a string is copied while the lock is held and stays
    // whole afterwards.
    template <class Field>
    auto read(Field field) const -> decltype(field(std::declval<const vek::ClientQuery&>())) {
        // A released client writes nothing any more.
        const auto client = _client.lock();
        if (!client)
            return field(*_query);
        // Declared after `client`, the hold is released first, so the mutex cannot go away while
        // it is still locked.
        const auto hold = client->lock();
        return field(*_query);
    }

    std::weak_ptr<vek::ClientMain> _client;
    std::shared_ptr<vek::ClientQuery> _query;
};

}  // namespace

std::shared_ptr<KioskQuery> BackOfficeQuerySink::queue(std::string parameter, std::function<void()> onReply) {
    const auto client = vek::ClientMain::instance();
    if (!client) {
        auto unsent = std::make_shared<vek::ClientQuery>(kApplication, "vlt_credit", std::move(parameter), 0);
        // Not busy with an error is the state settleFailedQuery looks for; onReply is dropped
        // uncalled.
        unsent->busy = false;
        unsent->error = true;
        unsent->errorText = "no back-office client";
        return std::make_shared<BackOfficeKioskQuery>(std::weak_ptr<vek::ClientMain>(), std::move(unsent));
    }
    auto query = client->query(kApplication, "vlt_credit", std::move(parameter),
                               [onReply = std::move(onReply)](const std::shared_ptr<vek::ClientQuery>&) { onReply(); });
    return std::make_shared<BackOfficeKioskQuery>(client, std::move(query));
}

}  // namespace board
