#pragma once
// The small value types shared by the whole run-time: colours, the slot blend
// modes, the bone transform modes and the two mixing enumerations of
// timelines, and the reader error that every file reader throws.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace spine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    Color() = default;
    Color(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    void set(float red, float green, float blue, float alpha) {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }
    // Each channel clamped to 0..1.
    void clamp();
    bool operator==(const Color&) const = default;
};

enum class BlendMode : uint8_t { Normal = 0, Additive = 1, Multiply = 2, Screen = 3 };

// How a bone takes its parent's transform.
enum class TransformMode : uint8_t {
    Normal = 0,
    OnlyTranslation = 1,
    NoRotationOrReflection = 2,
    NoScale = 3,
    NoScaleOrReflection = 4,
};

// What a timeline mixes its value with: the setup pose (Setup), the current
// pose where the timeline is the first to set it (First), the current pose
// (Replace), or adds to it (Add).
enum class MixBlend : int32_t { Setup = 0, First = 1, Replace = 2, Add = 3 };
// In: the entry is mixed in; Out: it is being mixed out.
enum class MixDirection : uint8_t { In = 0, Out = 1 };

// A file that cannot be read: counts or indices out of range, a missing
// name, a malformed number. Thrown by the readers before anything is read out
// of bounds; the message names what was wrong.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses "RRGGBB" or "RRGGBBAA" (hexadecimal, any case); false on any other text.
bool parseHexColor(const std::string& text, Color& color, bool withAlpha);

// Degrees and radians.
inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegRad = kPi / 180.0f;
inline constexpr float kRadDeg = 180.0f / kPi;

// An angle in degrees brought into (-180, 180].
float wrapDegrees(float degrees);
// An angle in radians within one turn of (-pi, pi] brought into it.
float wrapRadians(float radians);

}  // namespace spine
