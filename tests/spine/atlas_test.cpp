/*
 * Feeds small atlas texts to the reader and checks the pages, regions and UVs that come out, the
 * loader calls made on the way, and the ReadError thrown for malformed text. Parsing and page
 * loading both happen in the Atlas constructor, and pages are given back when the atlas is
 * destroyed, so a loader has to outlive its atlas. Tests of the text alone pass a null loader.
 */
#include "spine/atlas.h"

#include <gtest/gtest.h>

#include "spine/spine_types.h"
#include "tests/spine/spine_fixtures.h"

namespace spine {
namespace {

using testing::kFixtureAtlas;
using testing::RecordingLoader;

TEST(SpineAtlas, ReadsPagesAndRegionsWithTheirUVs) {
    RecordingLoader loader;
    Atlas atlas(kFixtureAtlas, "anim/", &loader);
    ASSERT_EQ(atlas.getPages().size(), 1u);
    const AtlasPage& page = *atlas.getPages()[0];
    EXPECT_EQ(page.name, "fixture.png");
    EXPECT_EQ(page.width, 64);
    EXPECT_EQ(page.minFilter, AtlasFilter::Linear);
    EXPECT_EQ(loader.loaded, "anim/fixture.png;");
    EXPECT_NE(page.getRendererObject(), nullptr);

    ASSERT_EQ(atlas.getRegions().size(), 3u);
    const AtlasRegion* body = atlas.findRegion("body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->page, &page);
    EXPECT_EQ(body->originalWidth, 20);
    EXPECT_FLOAT_EQ(body->offsetX, 2);
    // UVs are page pixels over page size: body ends at pixel 16 of 64, and arm takes up from
    // there, 32 pixels wide.
    EXPECT_FLOAT_EQ(body->u2, 16.0f / 64);
    EXPECT_FLOAT_EQ(body->v2, 16.0f / 64);
    const AtlasRegion* arm = atlas.findRegion("arm");
    EXPECT_FLOAT_EQ(arm->u, 16.0f / 64);
    EXPECT_FLOAT_EQ(arm->u2, 48.0f / 64);
    // A turned region covers its height across and its width down the page.
    const AtlasRegion* turned = atlas.findRegion("turned");
    EXPECT_TRUE(turned->rotate);
    EXPECT_FLOAT_EQ(turned->u2, 16.0f / 64);
    EXPECT_FLOAT_EQ(turned->v2, 40.0f / 64);
    EXPECT_EQ(atlas.findRegion("nothing"), nullptr);
}

TEST(SpineAtlas, GivesEveryPageBackWhenItGoes) {
    RecordingLoader loader;
    {
        // The inner scope ends the atlas before the counts are read. The blank line in the text
        // closes the first page, which makes b.png a page and not another region of a.png.
        Atlas atlas("a.png\nsize: 8,8\nr\n  xy: 0,0\n  size: 8,8\n\nb.png\nsize: 8,8\ns\n  xy: 0,0\n  size: 4,4\n", "", &loader);
        EXPECT_EQ(atlas.getPages().size(), 2u);
        EXPECT_EQ(atlas.findRegion("s")->page->name, "b.png");
    }
    EXPECT_EQ(loader.loaded, "a.png;b.png;");
    EXPECT_EQ(loader.unloaded, 2);
}

TEST(SpineAtlas, EmptyTextIsAnEmptyAtlas) {
    Atlas atlas("", "", nullptr);
    EXPECT_TRUE(atlas.getPages().empty());
    EXPECT_TRUE(atlas.getRegions().empty());
}

TEST(SpineAtlas, RefusesMalformedText) {
    const char* const cases[] = {
        "size: 4,4\n",                                  // a property before any page
        "p.png\nsize: 4,x\n",                           // not a number
        "p.png\nsize: 4\n",                             // one value where two are needed
        "p.png\nfilter: Blurry,Linear\n",               // unknown filter
        "p.png\nsize: 8,8\nr\n  xy: 0,0\n  size: -1,4\n",  // negative size
        "p.png\nsize: 8,8\nr\n  xy: 99999999999,0\n",   // out of range
    };
    // The text is streamed into the message, so a failure shows which case it was.
    for (const char* text : cases)
        EXPECT_THROW(Atlas(text, "", nullptr), ReadError) << text;
}

}  // namespace
}  // namespace spine
