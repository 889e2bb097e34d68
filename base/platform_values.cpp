/*
 * Three accessors read one static record, which the first call fills.
 */
#include "base/platform_values.h"

#include <memory>

#include "base/vek_params.h"

namespace base {

namespace {

struct PlatformValues {
    std::string name;
    int code = 0;
    int type = 1;
};

PlatformValues& filled() {
    static PlatformValues values;
    // A non-empty name marks the record as filled, so the name is set last: if the parameter read
    // throws, the next call fills again.
    if (values.name.empty()) {
        const std::shared_ptr<VekParams> store = VekParams::current();
        values.type = store ? store->getInt("ver_type", 1) : 1;
        values.code = 3;
        values.name = "linux-x64";
    }
    return values;
}

}  // namespace

int getPlatformSystem() { return filled().code; }
const std::string& getPlatformSystemName() { return filled().name; }
int getPlatformSystemType() { return filled().type; }

}  // namespace base
