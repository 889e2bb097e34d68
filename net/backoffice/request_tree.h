#pragma once
// The value tree of one request: the session id when there is one, and one
// element per query of the batch in batch order, each numbered by the
// process-wide running query number.
#include <memory>
#include <string>
#include <vector>

#include "net/backoffice/client_query.h"
#include "script/tree_var.h"

namespace vek {

// Takes one running number per query; std::overflow_error "conversion" once
// the counter has passed what a signed 64-bit tree integer holds.
qm2::tree_var_t makeRequestTree(const std::vector<std::shared_ptr<ClientQuery>>& batch, const std::string& sid);

}  // namespace vek
