// The compiled bitmap-font description: read field by field, and never past
// the end of its bytes.
#include <gtest/gtest.h>

#include "bundle/compiled_font_description.h"
#include "tools/bundle_writer/bundle_content.h"

namespace {

using bundle::CompiledFontChar;
using bundle::CompiledFontDescription;

// The span only points into the text, which must outlive it. A temporary argument lasts until the
// end of the full expression, so the description read from it has to keep copies of its page
// names.
std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The fractions used, such as 40.5 and 30.25, are exact in a float, so they can be compared with
// EXPECT_EQ. Negative values and two different pages show that signs and page numbers survive.
CompiledFontDescription sample() {
    CompiledFontDescription d;
    d.size = -3;
    d.lineHeight = 40.5f;
    d.base = 30.25f;
    d.scaleW = 256;
    d.scaleH = 128;
    d.pages = {"p0.png", "p1.png"};
    CompiledFontChar euro;
    euro.code = 0xAC82E2;  // UTF-8 E2 82 AC, first byte lowest
    euro.page = 1;
    euro.x = 1.5f;
    euro.y = 2;
    euro.width = 3;
    euro.height = 4;
    euro.xoffset = -1;
    euro.yoffset = -7;
    euro.xadvance = 9;
    euro.next = 0.5f;
    CompiledFontChar zero = euro;
    zero.code = '0';
    zero.page = 0;
    d.chars = {euro, zero};
    return d;
}

// The number of characters is passed apart, since a cut description holds fewer than were written;
// those it has must match the first ones of the written list.
void expectSame(const CompiledFontDescription& read, const CompiledFontDescription& written, size_t chars) {
    EXPECT_EQ(read.size, written.size);
    EXPECT_EQ(read.lineHeight, written.lineHeight);
    EXPECT_EQ(read.base, written.base);
    EXPECT_EQ(read.scaleW, written.scaleW);
    EXPECT_EQ(read.scaleH, written.scaleH);
    EXPECT_EQ(read.pages, written.pages);
    // Leaves this helper before the loop could index past the characters read; the calling test
    // itself goes on.
    ASSERT_EQ(read.chars.size(), chars);
    for (size_t i = 0; i < chars; ++i) {
        const CompiledFontChar& a = read.chars[i];
        const CompiledFontChar& b = written.chars[i];
        EXPECT_EQ(a.code, b.code);
        EXPECT_EQ(a.page, b.page);
        EXPECT_EQ((std::vector<float>{a.x, a.y, a.width, a.height, a.xoffset, a.yoffset, a.xadvance, a.next}),
                  (std::vector<float>{b.x, b.y, b.width, b.height, b.xoffset, b.yoffset, b.xadvance, b.next}));
    }
}

TEST(CompiledFontDescription, ReadsEveryField) {
    const CompiledFontDescription written = sample();
    // The writer and the reader share one layout, so a new field has to go into both, and into
    // sample() and expectSame() to be covered here.
    const CompiledFontDescription read = bundle::readCompiledFontDescription(bytesOf(bundle_writer::compiledFont(written)));
    expectSame(read, written, 2);
    EXPECT_FALSE(read.truncated);
}

TEST(CompiledFontDescription, ACutRecordIsNotRead) {
    const CompiledFontDescription written = sample();
    const std::string whole = bundle_writer::compiledFont(written);
    // One byte short of the last record: the first one stays.
    CompiledFontDescription read = bundle::readCompiledFontDescription(bytesOf(whole.substr(0, whole.size() - 1)));
    expectSame(read, written, 1);
    EXPECT_TRUE(read.truncated);
    // Cut inside the page names: no characters at all.
    read = bundle::readCompiledFontDescription(bytesOf(whole.substr(0, 24)));
    EXPECT_TRUE(read.truncated);
    EXPECT_TRUE(read.chars.empty());
    // Nothing at all: an empty description, not an error.
    read = bundle::readCompiledFontDescription({});
    EXPECT_EQ(read.size, 0);
    EXPECT_TRUE(read.pages.empty());
}

}  // namespace
