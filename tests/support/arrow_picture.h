#pragma once
// The built-in arrow as its picture: 'X' opaque black, 'o' opaque white,
// '.' transparent; row 0 at the top, hot spot at the top-left pixel.
namespace cursor_test {

inline constexpr const char* kArrowPicture[16] = {
    "oo..............", "oXo.............", "oXXo............", "oXXXo...........",
    "oXXXXo..........", "oXXXXXo.........", "oXXXXXXo........", "oXXXXXXXo.......",
    "oXXXXXXXXo......", "oXXXXXooooo.....", "oXXoXXo.........", "oXo.oXXo........",
    "oo..oXXo........", "o....oXXo.......", ".....oXXo.......", "......oo........",
};

}  // namespace cursor_test
