#pragma once
// The words scripts name an emission-area distribution and an insert mode
// by. One table per enumeration, fixed at compile time: the constants the
// Lua class shows and the name look-ups read the same rows.
#include <array>
#include <cstdint>
#include <string_view>

namespace engine {

enum class AreaSpreadDistribution : uint8_t {
    None = 0,
    Uniform = 1,
    Normal = 2,
    Ellipse = 3,
    BorderEllipse = 4,
    BorderRectangle = 5,
};
inline constexpr int kDistributionCount = 6;  // DISTRIBUTION_MAX_ENUM

enum class InsertMode : uint8_t {
    Top = 0,     // appended at the tail: drawn last
    Bottom = 1,  // put at the head: drawn first
    Random = 2,
};
inline constexpr int kInsertModeCount = 3;  // INSERT_MODE_MAX_ENUM

template <class Id>
struct NamedId {
    std::string_view name;
    Id id;
};

inline constexpr std::array<NamedId<AreaSpreadDistribution>, kDistributionCount> kDistributionNames{{
    {"none", AreaSpreadDistribution::None},
    {"uniform", AreaSpreadDistribution::Uniform},
    {"normal", AreaSpreadDistribution::Normal},
    {"ellipse", AreaSpreadDistribution::Ellipse},
    {"borderellipse", AreaSpreadDistribution::BorderEllipse},
    {"borderrectangle", AreaSpreadDistribution::BorderRectangle},
}};

inline constexpr std::array<NamedId<InsertMode>, kInsertModeCount> kInsertModeNames{{
    {"top", InsertMode::Top},
    {"bottom", InsertMode::Bottom},
    {"random", InsertMode::Random},
}};

// Exact, case-sensitive look-ups: true and the id when the word is in the
// table; false and `id` untouched otherwise.
bool distributionByName(std::string_view name, AreaSpreadDistribution& id);
bool insertModeByName(std::string_view name, InsertMode& id);

}  // namespace engine
