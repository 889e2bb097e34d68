#pragma once
// Image build options: the record a script fills to ask for a prepared image
// copy, and the key text that names that copy in the bundle.
#include <cstdint>
#include <string>

namespace bundle {

struct ResCollectorProp {
    int32_t trim = 1;
    bool lossless = false;
    float scale = 1.0f;
    uint32_t background = 0;
    bool alpha = true;
    int8_t maskRed = 0;

    // "?<trim><lossless><alpha><maskRed>?<scale>?<background>?", e.g. "?1010?1?0?".
    std::string key() const;

    // The fixed options under which the bundle lists the page images of
    // fonts: never trimmed, lossless, unscaled ("?0110?1?0?"). Script-made
    // options differ (trim 1, lossy), so a page is never found by accident.
    static const ResCollectorProp& pageOptions();
};

// The scale as the key writes it: at most four decimals, rounded half up,
// without trailing zeros ("1", "0.5", "0.1235").
std::string resPropScaleText(float scale);

}  // namespace bundle
