#include "bundle/res_collector_prop.h"

#include <cmath>
#include <cstdio>

namespace bundle {

std::string resPropScaleText(float scale) {
    // Computed in 32-bit float like the tool that wrote the bundle, so that
    // both round a scale such as 0.12345 the same way. A scale too large for
    // the integer is clamped rather than converted with undefined behaviour.
    const float scaled = scale * 10000.0f + 0.5f;
    const float limited = std::isfinite(scaled) ? std::fmax(std::fmin(scaled, 2147483647.0f), -2147483648.0f) : 0.0f;
    const auto a = static_cast<int64_t>(std::trunc(limited));
    std::string text = std::to_string(a / 10000);
    const int64_t fraction = a % 10000;
    if (fraction > 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(fraction));
        std::string decimals = digits;
        while (!decimals.empty() && decimals.back() == '0')
            decimals.pop_back();
        text += "." + decimals;
    }
    return text;
}

std::string ResCollectorProp::key() const {
    return "?" + std::to_string(trim) + (lossless ? "1" : "0") + (alpha ? "1" : "0") + std::to_string(int(maskRed)) +
           "?" + resPropScaleText(scale) + "?" + std::to_string(background) + "?";
}

const ResCollectorProp& ResCollectorProp::pageOptions() {
    static const ResCollectorProp options = [] {
        ResCollectorProp fixed;
        fixed.trim = 0;
        fixed.lossless = true;
        return fixed;
    }();
    return options;
}

}  // namespace bundle
