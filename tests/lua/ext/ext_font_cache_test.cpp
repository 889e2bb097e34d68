// A text font asked for again by a new world, after its item was delivered
// to an earlier one: the font's bytes are read again from the item's file
// once its pages, fetched again, are back, and a file that fails its check
// is not read at all.
#include "tests/lua/ext/ext_world.h"

#include <vector>

#include "bundle/res_collector.h"
#include "tests/support/display_required.h"
#include "tools/bundle_writer/bundle_writer.h"

namespace {

class ExtFontCache : public ext_test::ExtWorldMade {
protected:
    void SetUp() override {
        ExtWorldMade::SetUp();
        if (vek_test::setUpEnded())
            return;
        run("local f = oxy.VekResFont('fonts/t.vek') deliver()");
        // A new world: its collection holds no font, the item is delivered.
        world.reset();
        makeExtWorld();
    }
    std::string fontFile() const {
        for (const loader_test::TestItem& item : bundle().items)
            if (item.name == "fonts/t.vek")
                return tree.bundles + "/" + item.cacheName();
        return {};
    }
};

TEST_F(ExtFontCache, TheFontIsReadAgainFromItsFile) {
    run("local f = oxy.VekResFont('fonts/t.vek') deliver()\n"
        "local _, _, w = oxy.VekText(f):setText('A'):getTextRect()\n"
        "assert(w == 5, w)");
}

TEST_F(ExtFontCache, AFileThatFailsItsCheckLeavesTheFontEmpty) {
    std::vector<uint8_t> bytes = bundle_writer::readHostFile(fontFile());
    ASSERT_FALSE(bytes.empty());
    bytes[bytes.size() / 2] ^= 0x5A;
    bundle_writer::writeHostFile(fontFile(), bytes);
    run("local f = oxy.VekResFont('fonts/t.vek') deliver()\n"
        "local _, _, w = oxy.VekText(f):setText('A'):getTextRect()\n"
        "assert(w == 0, w)");
}

}  // namespace
