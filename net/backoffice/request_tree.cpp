#include "net/backoffice/request_tree.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace vek {

namespace {

// Starts at 0 with the process and is never reset; the server may match
// replies by position alone, so the numbers only have to differ.
std::atomic<uint64_t> nextQueryId{0};

int64_t takeQueryId() {
    const uint64_t id = nextQueryId.fetch_add(1);
    if (id > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        throw std::overflow_error("conversion");
    return static_cast<int64_t>(id);
}

}  // namespace

qm2::tree_var_t makeRequestTree(const std::vector<std::shared_ptr<ClientQuery>>& batch, const std::string& sid) {
    qm2::tree_var_t request(qm2::makeMap());
    if (!sid.empty())
        request["sid"] = sid;
    qm2::tree_var_t list(qm2::makeVector());
    for (const std::shared_ptr<ClientQuery>& query : batch) {
        qm2::tree_var_t element(qm2::makeMap());
        element["func"] = query->func;
        element["id"] = takeQueryId();
        if (!query->par.empty())
            element["par"] = query->par;
        if (query->app != 0)
            element["app"] = query->app;
        list.push_back(element);
    }
    request["query"] = list;
    return request;
}

}  // namespace vek
