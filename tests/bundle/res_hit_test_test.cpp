// Hit-test masks of the bundle: the mask item's reading, and the frame a
// mask animation builds, which makes a sprite react only where it is opaque.
#include <gtest/gtest.h>

#include <filesystem>

#include "bundle/res_collector.h"
#include "bundle/res_hit_test.h"
#include "engine/scene/actors/sprite.h"
#include "tests/bundle/loader_environment.h"
#include "tests/support/stdout_capture.h"
#include "tools/bundle_writer/bundle_content.h"

namespace {

using bundle::MaskItem;
using bundle::ResHitTest;
using bundle_writer::maskItem;

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

MaskItem mask(uint16_t fw, uint16_t fh, uint16_t mw, uint16_t mh, uint8_t pitch, std::vector<uint8_t> bytes) {
    MaskItem m;
    m.frameWidth = fw;
    m.frameHeight = fh;
    m.maskWidth = mw;
    m.maskHeight = mh;
    m.pitch = pitch;
    m.bytes = std::move(bytes);
    return m;
}

// An item whose record already holds the content, as after delivery.
std::shared_ptr<bundle::CompiledResInfoItem> deliveredMask(const std::string& content) {
    auto item = std::make_shared<bundle::CompiledResInfoItem>();
    item->kind = bundle::kResKindHitTest;
    auto record = std::make_shared<bundle::CachedFileInfoHitTest>();
    record->data.assign(content.begin(), content.end());
    item->info = record;
    item->loaded = true;
    return item;
}

TEST(MaskItemReading, FieldsPastTheDataReadAsZero) {
    const std::string full = maskItem(mask(10, 6, 3, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8}));
    const struct Case {
        const char* what;
        size_t keep;  // bytes of the full item
        MaskItem expected;
    } cases[] = {
        {"whole", full.size(), mask(10, 6, 3, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"cut in the data", full.size() - 3, mask(10, 6, 3, 2, 4, {1, 2, 3, 4, 5})},
        {"ends after the pitch", 15, mask(10, 6, 3, 2, 4, {})},
        // The low byte of the height is there, its high byte reads as 0.
        {"ends inside the frame height", 9, mask(10, 6, 0, 0, 0, {})},
        {"empty", 0, mask(0, 0, 0, 0, 0, {})},
    };
    for (const Case& c : cases) {
        const MaskItem read = ResHitTest::readMask(bytesOf(full.substr(0, c.keep)));
        EXPECT_EQ(read.frameWidth, c.expected.frameWidth) << c.what;
        EXPECT_EQ(read.frameHeight, c.expected.frameHeight) << c.what;
        EXPECT_EQ(read.maskWidth, c.expected.maskWidth) << c.what;
        EXPECT_EQ(read.maskHeight, c.expected.maskHeight) << c.what;
        EXPECT_EQ(read.pitch, c.expected.pitch) << c.what;
        EXPECT_EQ(read.bytes, c.expected.bytes) << c.what;
    }
}

// A picture of 3,000 x 3,000 pixels has a mask of 750 x 750 cells in rows of
// 96 bytes, 72,000 bytes: more than the item's 16-bit count holds. Its item
// carries the count's low 16 bits and the whole mask, and is read whole;
// data short of the whole mask is read as far as the count says, which
// does not cover the mask.
TEST(MaskItemReading, AMaskOfMoreThan65535BytesIsReadWhole) {
    std::vector<uint8_t> bytes(size_t(750) * 96, 0);
    for (size_t row = 0; row < 750; ++row)
        for (size_t cell = 375; cell < 750; ++cell)
            bytes[row * 96 + cell / 8] |= uint8_t(1u << (cell % 8));
    const std::string whole = maskItem(mask(3000, 3000, 750, 750, 96, bytes));
    EXPECT_EQ(ResHitTest::readMask(bytesOf(whole)).bytes, bytes);
    const MaskItem cut = ResHitTest::readMask(bytesOf(whole.substr(0, whole.size() - 1)));
    EXPECT_EQ(cut.bytes.size(), size_t(72000 - 65536));
    EXPECT_FALSE(cut.covers());

    engine::intrusive_ptr<ResHitTest> anim(new ResHitTest());
    anim->initFromItem(deliveredMask(whole), 1.0f);
    ASSERT_FALSE(anim->getFrame(0).getHitTestData().empty());
    engine::spSprite sprite(new engine::Sprite());
    sprite->setAnimFrame(anim.get());
    // The left half is transparent, the right half opaque, to the last row.
    EXPECT_FALSE(sprite->isOn(engine::Vector2(400, 400)));
    EXPECT_FALSE(sprite->isOn(engine::Vector2(1499, 2999)));
    EXPECT_TRUE(sprite->isOn(engine::Vector2(1500, 400)));
    EXPECT_TRUE(sprite->isOn(engine::Vector2(2999, 2999)));
}

TEST(MaskFrame, HitsWhereTheMaskBitIsSet) {
    // Cell (1, 0) is bit 1 of the first word; cell (2, 1) bit 2 of the second row's word.
    engine::intrusive_ptr<ResHitTest> anim(new ResHitTest());
    anim->initFromItem(deliveredMask(maskItem(mask(10, 6, 3, 2, 4, {0x02, 0, 0, 0, 0x04, 0, 0, 0}))), 1.0f);
    ASSERT_EQ(anim->getFramesCount(), 1);
    EXPECT_EQ(anim->getW(), 10);
    EXPECT_EQ(anim->getH(), 6);
    EXPECT_EQ(anim->getScaleFactor(), engine::Vector2(1, 1));

    engine::spSprite sprite(new engine::Sprite());
    sprite->setAnimFrame(anim.get());
    sprite->setSize(10, 6);
    const struct Point {
        float x, y;
        bool hit;
    } points[] = {{5, 1, true}, {1, 1, false}, {9, 5, true}, {5, 5, false}, {11, 1, false}};
    for (const Point& p : points)
        EXPECT_EQ(sprite->isOn(engine::Vector2(p.x, p.y)), p.hit) << p.x << "," << p.y;
}

TEST(MaskFrame, MasksThatDoNotCoverTheirRowsAreDropped) {
    test_support::StdoutCapture capture;
    const struct Case {
        const char* what;
        MaskItem item;
        bool keepsMask;
    } cases[] = {
        {"covers", mask(10, 6, 3, 2, 4, std::vector<uint8_t>(8, 0)), true},
        {"more than needed", mask(10, 6, 3, 2, 4, std::vector<uint8_t>(12, 0)), true},
        {"short of the last row", mask(10, 6, 3, 2, 4, std::vector<uint8_t>(7, 0)), false},
        {"pitch too narrow for the width", mask(200, 6, 40, 2, 4, std::vector<uint8_t>(8, 0)), false},
        {"no bytes", mask(10, 6, 3, 2, 4, {}), false},
    };
    for (const Case& c : cases) {
        engine::intrusive_ptr<ResHitTest> anim(new ResHitTest());
        anim->initFromItem(deliveredMask(maskItem(c.item)), 2.0f);
        ASSERT_EQ(anim->getFramesCount(), 1) << c.what;
        EXPECT_EQ(anim->getFrame(0).getHitTestData().empty(), !c.keepsMask) << c.what;
        EXPECT_EQ(anim->getW(), c.item.frameWidth) << c.what;
        EXPECT_EQ(anim->getScaleFactor(), engine::Vector2(2, 2)) << c.what;
        // A frame without its mask is hit anywhere inside its bounds.
        engine::spSprite sprite(new engine::Sprite());
        sprite->setAnimFrame(anim.get());
        sprite->setSize(10, 6);
        if (!c.keepsMask)
            EXPECT_TRUE(sprite->isOn(engine::Vector2(1, 1))) << c.what;
    }
    EXPECT_EQ(capture.text().find("the mask is dropped") != std::string::npos, true);
}

class MaskFiles : public loader_test::LocalSuite {};

TEST_F(MaskFiles, AnUnreadableOrDamagedFileGivesAFrameNothingHits) {
    loader_test::TestBundle bundle;
    loader_test::TestItem good{.name = "m.mask", .nameHash = 0x51, .content = maskItem(mask(10, 6, 3, 2, 4, std::vector<uint8_t>(8, 0xFF))), .kind = bundle::kResKindHitTest};
    loader_test::TestItem missing = good;
    missing.name = "gone.mask";
    missing.nameHash = 0x52;
    loader_test::TestItem damaged = good;
    damaged.name = "bad.mask";
    damaged.nameHash = 0x53;
    bundle.items = {good, missing, damaged};
    bundle.writeFiles(tree.bundles, loader_test::kBundleName, loader_test::kBundleKey);
    std::filesystem::remove(tree.bundles + "/" + missing.cacheName());
    std::vector<uint8_t> broken = damaged.cacheFile();
    broken.back() ^= 0x5A;  // the trailer no longer matches
    loader_test::writeHostFile(tree.bundles + "/" + damaged.cacheName(), broken);
    loader_test::installBundle(bundle);

    test_support::StdoutCapture capture;
    // Records without bytes: the completion reads the content file itself.
    for (const auto& [name, frameWidth] : {std::pair{"m", 10}, {"gone", 0}, {"bad", 0}}) {
        engine::intrusive_ptr<ResHitTest> anim(new ResHitTest());
        anim->initFromItem(bundle::ResCollector::instance().findMask(name), 1.0f);
        ASSERT_EQ(anim->getFramesCount(), 1) << name;
        EXPECT_EQ(anim->getW(), frameWidth) << name;
        EXPECT_EQ(anim->getFrame(0).getHitTestData().empty(), frameWidth == 0) << name;
    }
    EXPECT_NE(capture.text().find("can't read file: bundles/" + missing.cacheName()), std::string::npos) << capture.text();
    EXPECT_NE(capture.text().find("resource file 'bundles/" + damaged.cacheName() + "' is damaged"), std::string::npos)
        << capture.text();
}

}  // namespace
