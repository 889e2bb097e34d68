/*
 * Builds reply trees for the fake server's handlers: a session id with an ordered result list, and
 * a result element that sends a query's decoded parameter back.
 */
#include "tests/net/backoffice/client_suite.h"

namespace backoffice_test {

qm2::tree_var_t replyOf(const std::string& sid, std::vector<qm2::tree_var_t> results) {
    qm2::tree_var_t reply(qm2::makeMap());
    reply["sid"] = sid;
    qm2::tree_var_t list(qm2::makeVector());
    for (qm2::tree_var_t& element : results)
        list.push_back(std::move(element));
    reply["result"] = list;
    return reply;
}

qm2::tree_var_t echoParameter(const qm2::tree_var_t& query) { return resultWithData(queryParameter(query)); }

}  // namespace backoffice_test
