/*
 * Draws the pictures with canvas shapes and wraps them in records that hold the frame grid, the
 * mask choice and the extra XML attributes. Shapes are painted back to front, so within a drawing
 * function the order of the calls decides what stays visible. drawSystemImages gathers the
 * records, using single for one-frame images and filling in the grid itself for the others.
 */
#include "system_icons.h"

namespace sysgen {

namespace {

// The palette is fully opaque, so a shape replaces what lies under it and mixes with it only at
// its anti-aliased edges.
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kDark{40, 44, 52, 255};
constexpr Rgba kGrey{150, 150, 150, 255};
constexpr Rgba kLightGrey{204, 204, 204, 255};
constexpr Rgba kRed{220, 30, 30, 255};
constexpr Rgba kBlue{40, 110, 220, 255};

// A round badge behind each 32 x 32 tool icon, so the whole icon is hit.
Canvas badge() {
    // The circle spans 0.5 to 31.5 on both axes, so its edge is not cut off by the canvas; the
    // corners stay outside it.
    Canvas c(32, 32);
    c.fillCircle(16, 16, 15.5f, kDark);
    return c;
}

Canvas drawTree() {
    Canvas c = badge();
    c.fillRect(8, 7, 6, 5, kWhite);
    c.fillRect(10, 12, 2, 14, kWhite);
    c.fillRect(12, 15, 6, 2, kWhite);
    c.fillRect(12, 23, 6, 2, kWhite);
    c.fillRect(18, 13, 7, 5, kWhite);
    c.fillRect(18, 21, 7, 5, kWhite);
    return c;
}

Canvas drawFinger() {
    Canvas c = badge();
    c.fillRing(16, 16, 10, 7.5f, kWhite);
    c.fillCircle(16, 16, 4, kWhite);
    return c;
}

// The two rectangles form a letter T, the three lines an arrow whose strokes all end at its tip,
// (25, 20).
Canvas drawT2p() {
    Canvas c = badge();
    c.fillRect(7, 8, 11, 3, kWhite);
    c.fillRect(11, 11, 3, 13, kWhite);
    c.fillLine(18, 20, 25, 20, 2, kWhite);
    c.fillLine(22, 16, 25, 20, 2, kWhite);
    c.fillLine(22, 24, 25, 20, 2, kWhite);
    return c;
}

// The dark square covers all but a one-pixel white border. The strokes of the tick share the point
// (7, 11.5), where their round ends close the joint.
Canvas drawCheckbox(bool ticked) {
    Canvas c(16, 16);
    c.fillRect(1, 1, 14, 14, kWhite);
    c.fillRect(2, 2, 12, 12, kDark);
    if (ticked) {
        c.fillLine(4.5f, 8.5f, 7, 11.5f, 2.2f, kWhite);
        c.fillLine(7, 11.5f, 12, 4.5f, 2.2f, kWhite);
    }
    return c;
}

// Squares of 8 pixels: (8, 0) is light grey, (8, 8) white. With eight squares a side, an even
// number, the pattern continues when copies are laid side by side.
Canvas drawChecker() {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            c.set(x, y, ((x / 8 + y / 8) % 2) ? kLightGrey : kWhite);
    return c;
}

Canvas drawRemove() {
    Canvas c(32, 32);
    c.fillLine(6, 6, 26, 26, 6, kRed);
    c.fillLine(26, 6, 6, 26, 6, kRed);
    return c;
}

Canvas drawImages() {
    Canvas c = badge();
    c.fillRect(7, 9, 18, 14, kWhite);
    c.fillRect(8, 10, 16, 12, kBlue);
    // A triangle with its peak at (16, 13) and its base cut at y = 22. It reaches slightly past
    // the blue area at the bottom corners, but there it falls on the white frame and does not
    // show.
    c.fillShape([](float x, float y) { return y > 21 - (x < 16 ? x - 8 : 24 - x) && y < 22; }, kWhite);
    c.fillCircle(20, 13, 2, kWhite);
    return c;
}

Canvas drawLogo() {
    Canvas c(150, 107);
    c.fillRoundedRect(0, 0, 150, 107, 18, kDark);
    c.fillRing(75, 50, 36, 26, kBlue);
    c.fillLine(88, 64, 104, 84, 10, kBlue);
    c.fillRoundedRect(30, 92, 90, 6, 3, kGrey);
    return c;
}

// The inner rectangle is inset by 3 and its radius is smaller by 3, which keeps the border equally
// thick around the corners. drawButton does the same with 12 and 9.
Canvas drawBtn() {
    Canvas c(62, 58);
    c.fillRoundedRect(0, 0, 62, 58, 14, Rgba{90, 90, 90, 255});
    c.fillRoundedRect(3, 3, 56, 52, 11, Rgba{170, 170, 170, 255});
    return c;
}

Canvas drawButton(Rgba face) {
    Canvas c(166, 44);
    c.fillRoundedRect(0, 0, 166, 44, 12, Rgba{20, 90, 30, 255});
    c.fillRoundedRect(3, 3, 160, 38, 9, face);
    return c;
}

SystemImage single(const char* file, Canvas frame, bool hitTest) {
    SystemImage image;
    image.file = file;
    image.frameWidth = frame.width();
    image.frameHeight = frame.height();
    image.hitTest = hitTest;
    image.frames.push_back(std::move(frame));
    return image;
}

}  // namespace

// The generator walks this one list for both res.xml and the meta description, so the order here
// keeps their records in step.
std::vector<SystemImage> drawSystemImages() {
    std::vector<SystemImage> images;
    images.push_back(single("tree.png", drawTree(), true));
    images.push_back(single("finger.png", drawFinger(), true));
    images.push_back(single("t2p.png", drawT2p(), true));

    SystemImage checkbox;
    checkbox.file = "checkbox.png";
    // Starts with a space because it is written straight after the quote that closes the file
    // attribute. It must agree with the rows field, which goes into the meta description.
    checkbox.extraAttributes = " rows=\"2\"";
    checkbox.rows = 2;
    checkbox.frameWidth = checkbox.frameHeight = 16;
    checkbox.frames.push_back(drawCheckbox(false));
    checkbox.frames.push_back(drawCheckbox(true));
    images.push_back(std::move(checkbox));

    images.push_back(single("checker.png", drawChecker(), false));
    images.push_back(single("remove.png", drawRemove(), true));
    images.push_back(single("images.png", drawImages(), true));
    images.push_back(single("logo.png", drawLogo(), true));

    SystemImage btn = single("btn.png", drawBtn(), false);
    // The guides stay clear of the 14-pixel rounded corners: 19 and 15 pixels from the left and
    // top, 16 from the right and bottom.
    btn.extraAttributes =
        " guideX1=\"19\" guideY1=\"15\" guideX2=\"46\" guideY2=\"42\" vertical=\"2\" horizontal=\"2\"";
    images.push_back(std::move(btn));

    SystemImage button;
    button.file = "button.png";
    button.extraAttributes = " cols=\"3\"";
    button.columns = 3;
    button.frameWidth = 166;
    button.frameHeight = 44;
    button.frames.push_back(drawButton(Rgba{60, 170, 70, 255}));
    button.frames.push_back(drawButton(Rgba{90, 200, 100, 255}));
    button.frames.push_back(drawButton(Rgba{40, 130, 50, 255}));
    images.push_back(std::move(button));
    return images;
}

}  // namespace sysgen
