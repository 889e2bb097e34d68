// The touch calibration's mappings: axis exchange, stretched sub-ranges and
// the bounds that leave it off.
#include <gtest/gtest.h>

#include "engine/core/touch_calibration.h"

namespace engine {
namespace {

// The calibration is global state, so each test must leave it as the next one expects it: full
// range, axes not exchanged, switched off.
class TouchCalibrationTest : public ::testing::Test {
protected:
    void TearDown() override {
        setTouchCalibration(false, 0.0f, 1.0f, 0.0f, 1.0f);
        enableTouchCalibration(false);
    }
};

TEST_F(TouchCalibrationTest, SwappedAxesAndStretchedRange) {
    setTouchCalibration(true, 0.1f, 0.9f, 0.0f, 1.0f);
    enableTouchCalibration(true);
    // The point lies at 0.25 of the width and 0.8 of the height. With the axes exchanged, x comes
    // from the height: (0.8 - 0.1) / 0.8 = 0.875, times 1000 is 875. y comes from the width: 0.25
    // times 500 is 125.
    const Vector2 p = calibratePoint(getTouchCalibrationState(), 250.0f, 400.0f, 1000, 500);
    EXPECT_NEAR(p.x, 875.0f, 1e-3f);
    EXPECT_NEAR(p.y, 125.0f, 1e-3f);
}

TEST_F(TouchCalibrationTest, IdentityBoundsLeaveItOff) {
    setTouchCalibration(true, 0.0f, 1.0f, 0.0f, 1.0f);
    enableTouchCalibration(true);
    EXPECT_FALSE(getTouchCalibrationState().enabled);
    const Vector2 p = calibratePoint(getTouchCalibrationState(), 250.0f, 400.0f, 1000, 500);
    EXPECT_EQ(p, Vector2(250.0f, 400.0f)) << "the axes are not exchanged";
}

TEST_F(TouchCalibrationTest, ZeroRangeMapsToTheCorner) {
    setTouchCalibration(false, 0.5f, 0.5f, 0.0f, 1.0f);
    enableTouchCalibration(true);
    // Equal bounds give a range of 0 that cannot be divided by. Both coordinates become 0, even y,
    // whose own range is usable.
    EXPECT_EQ(calibratePoint(getTouchCalibrationState(), 10.0f, 20.0f, 100, 100), Vector2(0.0f, 0.0f));
    EXPECT_EQ(calibrateFraction(getTouchCalibrationState(), 0.3f, 0.7f, 100, 100), Vector2(0.0f, 0.0f));
}

TEST_F(TouchCalibrationTest, FingerFractionsWithoutCalibrationScaleToTheWindow) {
    const Vector2 p = calibrateFraction(getTouchCalibrationState(), 0.25f, 0.5f, 800, 600);
    EXPECT_EQ(p, Vector2(200.0f, 300.0f));
}

TEST_F(TouchCalibrationTest, BoundsAreReadBackWhereAsked) {
    setTouchCalibration(false, 0.1f, 0.8f, 0.2f, 0.7f);
    float xMin = 0, yMax = 0;
    // A null pointer skips a bound the caller does not want.
    getTouchCalibration(&xMin, nullptr, nullptr, &yMax);
    EXPECT_FLOAT_EQ(xMin, 0.1f);
    EXPECT_FLOAT_EQ(yMax, 0.7f);
    EXPECT_FLOAT_EQ(getTouchCalibrationState().x_range, 0.8f - 0.1f);
}

}  // namespace
}  // namespace engine
