// The own font's tables: the compiled form as the bundle carries it (and
// what it refuses), the text form read through the file system, the glyph
// lookup and the widest digit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/ext/vek_font_data.h"
#include "engine/fs/file.h"
#include "engine/fs/std_file_system.h"
#include "tests/engine/ext/ext_test_fonts.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_folder_mount.h"
#include "tools/bundle_writer/text_font_writer.h"

namespace {

using engine::VekFontData;
using engine::VekGlyph;
using ext_test::glyph;

// The sample the round-trip, writer limit and cut tests share. Its ids ascend: 32, 65, then
// 0xA9C3, which holds the UTF-8 bytes C3 A9 with the first byte lowest.
VekFontData twoPageFont() {
    VekFontData data;
    data.pages = {"fonts/a_0.png", "fonts/a_1.png"};
    data.height = 32;
    VekGlyph a = glyph('A', 9, 1, 2, 2, 10, 7, 12, -3);
    // From here on single values are made to differ from those around them, so that a value read
    // into the wrong slot or page shows up. The 300 does not fit in 8 bits, and the -2 needs its
    // sign kept.
    a.kern_left[7] = 9;
    a.top = 4;
    a.pages[1].tex_pos.y = 300;
    a.pages[1].pos.x = -2;
    data.glyphs = {glyph(' ', 5, 5, 5, 2), a, glyph(0xA9C3, 6, 0, 0, 2)};  // "é" packed
    return data;
}

TEST(VekFontCompiled, ReadsEveryFieldOfTheLayout) {
    const VekFontData data = ext_test::roundTrip(twoPageFont());
    EXPECT_EQ(data.pages, (std::vector<std::string>{"fonts/a_0.png", "fonts/a_1.png"}));
    EXPECT_EQ(data.height, 32);
    ASSERT_EQ(data.glyphs.size(), 3u);
    const VekGlyph* a = data.findGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kern_left[0], 1);
    EXPECT_EQ(a->kern_left[7], 9);
    EXPECT_EQ(a->kern_right[3], 2);
    EXPECT_EQ(a->size.width, 9);
    EXPECT_EQ(a->size.height, 12);
    EXPECT_EQ(a->top, 4);
    ASSERT_EQ(a->pages.size(), 2u);
    EXPECT_EQ(a->pages[0].tex_pos.x, 10);
    EXPECT_EQ(a->pages[1].tex_pos.y, 300);
    EXPECT_EQ(a->pages[1].tex_pos.w, 7);
    EXPECT_EQ(a->pages[1].size.h, 12);
    EXPECT_EQ(a->pages[0].pos.y, -3);
    EXPECT_EQ(a->pages[1].pos.x, -2);
    EXPECT_NE(data.findGlyph(0xA9C3), nullptr);
    EXPECT_EQ(data.findGlyph('B'), nullptr);
}

// The ids come in descending order, 66 before 65, so a search that took the table's order in the
// file for granted could miss one of them.
TEST(VekFontCompiled, AnUnsortedTableIsFoundAll) {
    VekFontData data;
    data.glyphs = {glyph('B', 4), glyph('A', 3)};
    const VekFontData read = ext_test::roundTrip(data);
    ASSERT_NE(read.findGlyph('A'), nullptr);
    ASSERT_NE(read.findGlyph('B'), nullptr);
    EXPECT_EQ(read.findGlyph('A')->size.width, 3);
}

// The writer holds page names and lists to their 16-bit counts: the
// longest reads back whole, one more is refused rather than written cut.
TEST(VekFontCompiled, TheWriterRefusesWhatItsCountsCannotHold) {
    // 65535 is the largest number 16 bits hold, so this name still passes. The byte added below
    // makes it 65536, which would be written as a length of 0 if it were merely cut.
    VekFontData longest = twoPageFont();
    longest.pages[1] = std::string(65535, 'p');
    EXPECT_EQ(ext_test::roundTrip(longest).pages[1].size(), 65535u);
    VekFontData longer = longest;
    longer.pages[1] += 'p';
    EXPECT_THROW(bundle_writer::compiledTextFont(longer), std::length_error);
    VekFontData manyGlyphs;
    manyGlyphs.glyphs.assign(65536, glyph('A', 3));
    EXPECT_THROW(bundle_writer::compiledTextFont(manyGlyphs), std::length_error);
}

// Cut at each part of the layout: refused before anything is kept, the
// former tables stay, and the reason names the part.
TEST(VekFontCompiled, DataThatRunsPastItsEndIsRefused) {
    // A name is a 16-bit length and 13 characters, so name 0 fills bytes 4 to 18, name 1 bytes 19
    // to 33, the height byte 34 and the glyph count bytes 35 and 36. Keeping 20 bytes leaves half
    // of name 1's length, keeping 35 leaves a height without a count, and 37 + 23 + 15 ends
    // halfway through glyph 0's second page entry.
    const std::vector<uint8_t> whole = bundle_writer::compiledTextFont(twoPageFont());
    // Header 4, names 2 + 13 and 2 + 13, height 1, count 2, then glyph 0
    // (23 bytes fixed, 2 entries of 10).
    const struct {
        size_t keep;
        const char* reason;
    } cases[] = {
        {0, "no data"},
        {3, "header"},
        {10, "page name 0"},
        {20, "page name 1"},
        {35, "glyph count"},
        {40, "glyph 0 of 3"},
        {37 + 23 + 15, "pages of glyph 0"},
        {whole.size() - 1, "pages of glyph 2"},
    };
    for (const auto& c : cases) {
        // The target is filled by a good reading first. On an empty one, tables cleared by the
        // refused reading could not be told from tables left alone.
        VekFontData data = ext_test::roundTrip(twoPageFont());
        const uint32_t revision = data.revision();
        std::string error;
        EXPECT_FALSE(data.readCompiled(std::span(whole.data(), c.keep), error)) << c.keep;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.keep << ": " << error;
        EXPECT_EQ(data.glyphs.size(), 3u);
        EXPECT_EQ(data.revision(), revision);
    }
}

// After the header and the height of 16, the count FF FF is followed by only four bytes, less than
// the fixed part of a single glyph.
TEST(VekFontCompiled, ACountFarBeyondTheDataIsRefusedWithoutAllocating) {
    // 65535 glyphs announced in a file of a dozen bytes.
    const std::vector<uint8_t> bytes = {0, 0, 0, 0, 16, 0xFF, 0xFF, 'A', 0, 0, 0};
    VekFontData data;
    std::string error;
    EXPECT_FALSE(data.readCompiled(bytes, error));
    EXPECT_TRUE(data.glyphs.empty());
}

TEST(VekFontData, WidestDigitIsComputedOncePerReading) {
    VekFontData none = ext_test::roundTrip(VekFontData());
    EXPECT_EQ(none.getMaxDigitWidth(), 0);
    VekFontData data;
    // The letter is wider than both digits, so a maximum taken over all glyphs would give 20
    // instead of 9.
    data.glyphs = {glyph('1', 7), glyph('8', 9), glyph('A', 20)};
    VekFontData read = ext_test::roundTrip(data);
    EXPECT_EQ(read.getMaxDigitWidth(), 9);
    EXPECT_EQ(read.getMaxDigitWidth(), 9);
    data.glyphs = {glyph('3', 11)};
    std::string error;
    // Reading again into the same object has to drop the remembered width: a 9 kept from the first
    // table would hide the 11 of the second.
    ASSERT_TRUE(read.readCompiled(bundle_writer::compiledTextFont(data), error));
    EXPECT_EQ(read.getMaxDigitWidth(), 11);
}

TEST(VekFontData, EmptyTableFindsNothing) {
    EXPECT_EQ(VekFontData().findGlyph('A'), nullptr);
}

// ---- the text form ----

class VekFontText : public test_support::TempFolderMount {
protected:
    // Writes the description as fonts/f.txt and reads it.
    VekFontData read(const std::string& text) {
        // The folder in this path matters: page names in the text are relative to it, so
        // p0=f_0.png comes back as fonts/f_0.png.
        write("fonts/f.txt", text);
        VekFontData data;
        data.readText("fonts/f.txt");
        return data;
    }
    // Returns the message of the overflow error. Another type of exception passes through and
    // fails the test, and a text that reads without error gives a string that matches none of the
    // expected messages.
    std::string overflowText(const std::string& text) {
        try {
            read(text);
        } catch (const std::overflow_error& e) {
            return e.what();
        }
        return "no error";
    }
};

// An id line opens a glyph and a page line opens a page entry of it, which takes the keys that
// follow. Both entries of glyph 66 say page=0, so entries are appended in order and not placed by
// that number.
TEST_F(VekFontText, ReadsTheSectionsOfADescription) {
    const VekFontData data = read(
        "height=99\n"  // before any section: skipped
        "[info]\nheight=24\nface=x\n"
        "[pages]\np0=f_0.png\np1=f_1.png\n"
        "[chars]\nsize=9\n"  // before the first id: ignored
        "id=66\nsize=10,12\ntop=3\nkern_left=1,2,3\nkern_right=4 5\n"
        "page=0\ntex_pos=1,2,300,4\nsize=6,7\npos=-1,2\ntop=9\n"
        "page=0\ntex_pos=5,6,7,8\n"
        "id=65abc\nsize =1\n"
        "page=0\ndup_id=66\n"
        "page=0\ndup_id=66\n");
    EXPECT_EQ(data.height, 24);
    EXPECT_EQ(data.pages, (std::vector<std::string>{"fonts/f_0.png", "fonts/f_1.png"}));
    ASSERT_EQ(data.glyphs.size(), 2u);
    EXPECT_EQ(data.glyphs[0].id, 65u);  // sorted
    const VekGlyph* b = data.findGlyph('B');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size.width, 10);
    EXPECT_EQ(b->size.height, 12);
    EXPECT_EQ(b->top, 3);  // the later "top" belonged to the page block
    EXPECT_EQ(b->kern_left[2], 3);
    // Three values were given for kern_left; the slots after them stay 0.
    EXPECT_EQ(b->kern_left[3], 0);
    EXPECT_EQ(b->kern_right[1], 5);
    ASSERT_EQ(b->pages.size(), 2u);
    EXPECT_EQ(b->pages[0].tex_pos.w, 44);  // the low 8 bits of 300
    EXPECT_EQ(b->pages[0].size.w, 6);
    EXPECT_EQ(b->pages[0].pos.x, -1);
    EXPECT_EQ(b->pages[1].tex_pos.h, 8);
    const VekGlyph* a = data.findGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size.width, 0);  // "size " is no key
    ASSERT_EQ(a->pages.size(), 2u);
    // Each dup_id copies the entry at its own position: the first page block of 65 takes the first
    // entry of 66 (x 1), the second takes the second (x 5).
    EXPECT_EQ(a->pages[0].tex_pos.x, 1);
    EXPECT_EQ(a->pages[1].tex_pos.x, 5);
}

TEST_F(VekFontText, ByteOrderMarkAndLineEndsChangeNothing) {
    const std::string body = "[info]\nheight=7\n[chars]\nid=66\nid=65\n";
    std::string crlf, cr;
    for (char c : body) {
        // One variant ends lines with a pair, the other with a lone carriage return. If the latter
        // were no line end, the whole text would be one line and no glyph would be found.
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    for (const std::string& text : {body, "\xEF\xBB\xBF" + body, crlf, cr}) {
        const VekFontData data = read(text);
        EXPECT_EQ(data.height, 7);
        ASSERT_EQ(data.glyphs.size(), 2u);
        EXPECT_NE(data.findGlyph('A'), nullptr);
    }
}

// Glyph 65 has one entry, with x 3. The second block of 66 asks for a second entry of 65 and the
// third names 67, which is never read, so both keep x at 0.
TEST_F(VekFontText, DupIdOfAGlyphNotReadOrWithoutThatPageChangesNothing) {
    const VekFontData data = read(
        "[chars]\nid=65\npage=0\ntex_pos=3\n"
        "id=66\npage=0\npage=0\ndup_id=65\npage=0\ndup_id=67\n");
    const VekGlyph* b = data.findGlyph('B');
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->pages.size(), 3u);
    EXPECT_EQ(b->pages[1].tex_pos.x, 0);
    EXPECT_EQ(b->pages[2].tex_pos.x, 0);
}

// For lists the message shows the narrowed value, the value read and the whole text: 300 - 256 =
// 44, 200 - 256 = -56 as a signed byte, 70000 - 65536 = 4464.
TEST_F(VekFontText, ValuesOutOfRangeThrowWithTheirText) {
    EXPECT_EQ(overflowText("[info]\nheight=256\n"), "bad value 2");
    EXPECT_EQ(overflowText("[chars]\nid=-1\n"), "bad value 2");
    EXPECT_EQ(overflowText("[chars]\nid=1\nkern_left=300\n"), "bad value (44,300) 300");
    EXPECT_EQ(overflowText("[chars]\nid=1\npage=0\npos=-3,200\n"), "bad value (-56,200) -3,200");
    EXPECT_EQ(overflowText("[chars]\nid=1\npage=0\ntex_pos=70000\n"), "bad value (4464,70000) 70000");
    // A value without digits is no range error: it reads as 0, and the glyph is still added.
    EXPECT_EQ(read("[chars]\nid=x\n").glyphs.at(0).id, 0u);
}

TEST_F(VekFontText, AMissingFileIsReportedAndLeavesEmptyTables) {
    // The capture must exist before the reading, since the report is printed during it.
    test_support::StdoutCapture capture;
    VekFontData data;
    // A height set beforehand shows that a failed reading clears the tables, unlike a refused
    // compiled form, which keeps the former ones.
    data.height = 9;
    data.readText("fonts/none.txt");
    EXPECT_EQ(data.height, 0);
    EXPECT_TRUE(data.glyphs.empty());
    EXPECT_NE(capture.text().find("fonts/none.txt"), std::string::npos);
}

}  // namespace
