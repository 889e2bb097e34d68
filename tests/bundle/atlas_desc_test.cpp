// Atlas descriptions: their identity bytes and the names the bundle lists
// their atlases under.
#include <gtest/gtest.h>

#include "bundle/atlas_desc.h"

namespace {

using bundle::OxyAtlasDesc;
using Bytes = std::vector<uint8_t>;

Bytes withName(Bytes head, const std::string& text) {
    head.push_back(uint8_t(text.size()));
    head.push_back(0);
    head.insert(head.end(), text.begin(), text.end());
    return head;
}

TEST(AtlasDescBytes, TablesInOrderBehindTheirCounts) {
    OxyAtlasDesc one;
    one.imagesById[1] = "a.png";
    OxyAtlasDesc unordered;
    unordered.imagesById[2] = "y";
    unordered.imagesById[-1] = "x";
    OxyAtlasDesc items;
    items.imagesByItem["ab"] = "p";
    items.imagesByItem["a"] = "q";
    const struct Case {
        const char* what;
        OxyAtlasDesc description;
        Bytes bytes;
    } cases[] = {
        {"empty", OxyAtlasDesc(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one id",
         one,
         {1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 0, 'a', '.', 'p', 'n', 'g', 0, 0, 0, 0}},
        // Negative ids first: ascending by signed id.
        {"signed order",
         unordered,
         [] {
             Bytes b = {1, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0};
             b = withName(b, "x");
             b.insert(b.end(), {2, 0, 0, 0, 1, 0});
             b = withName(b, "y");
             b.insert(b.end(), {0, 0, 0, 0});
             return b;
         }()},
        // A name that begins another comes first.
        {"item order",
         items,
         [] {
             Bytes b = {1, 0, 0, 0, 0, 0, 2, 0, 0, 0};
             b = withName(b, "a");
             b.insert(b.end(), {1, 0});
             b = withName(b, "q");
             b = withName(b, "ab");
             b.insert(b.end(), {1, 0});
             b = withName(b, "p");
             return b;
         }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.description.serialize(), c.bytes) << c.what;
}

TEST(AtlasDescNames, AreTheDecimalHashOfTheBytes) {
    OxyAtlasDesc empty;
    EXPECT_EQ(empty.name(), "134947670");
    OxyAtlasDesc one;
    one.imagesById[1] = "img/a.png";
    EXPECT_EQ(one.name(), "690990204");

    // The same content in any order of adding gives one name; replacing an
    // image changes it, and back again restores it.
    OxyAtlasDesc a, b;
    a.imagesById[3] = "c";
    a.imagesById[-7] = "m";
    b.imagesById[-7] = "m";
    b.imagesById[3] = "c";
    EXPECT_EQ(a.name(), b.name());
    b.imagesById[3] = "d";
    EXPECT_NE(a.name(), b.name());
    b.imagesById[3] = "c";
    EXPECT_EQ(a.name(), b.name());
}

}  // namespace
