#include "base/build_mode.h"

#include <string>

#include "base/vek_params.h"

namespace base {

BuildMode buildMode(VekParams* store) {
    if (!store)
        return BuildMode::Run;
    const std::string text = store->getString("build", "");
    if (text.empty())
        return BuildMode::Run;
    if (text == "debug")
        return BuildMode::Debug;
    if (text == "html")
        return BuildMode::Html;
    if (text == "host")
        return BuildMode::Host;
    return BuildMode::Other;
}

}  // namespace base
