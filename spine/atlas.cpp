/*
 * Parses the text form of a texture atlas into pages and regions, and has a texture loader load
 * and unload the page images. The constructor runs the whole parse: read() takes trimmed lines in
 * turn, and a line with a colon sets a value on the open region, or on the page while no region is
 * open. A line without a colon names a new page or region, and a blank line closes both. Texture
 * coordinates wait until a region is closed, since they need its position, size and rotation
 * together. Bad numbers and missing values throw ReadError with a line number.
 */
#include "spine/atlas.h"

#include <charconv>
#include <string>

#include "spine/spine_types.h"

namespace spine {
namespace {

// Dropping '\r' lets text with CRLF line ends parse like LF text. The result is a view into the
// same characters, so nothing is copied.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The text line by line, with the line number for errors.
class Lines {
public:
    explicit Lines(std::string_view text) : _text(text) {}
    bool next(std::string_view& line) {
        // Greater-than, not equal: text that ends in '\n' still yields one last empty line. For
        // "a\n" _at is 2 after the first line, equal to the size, so an empty line follows and
        // then _at is 3.
        if (_at > _text.size())
            return false;
        const size_t end = _text.find('\n', _at);
        const size_t stop = end == std::string_view::npos ? _text.size() : end;
        line = trim(_text.substr(_at, stop - _at));
        _at = stop + 1;
        ++_number;
        return true;
    }
    int number() const { return _number; }

private:
    std::string_view _text;
    size_t _at = 0;
    // Zero before the first next(), then the 1-based number of the line last returned.
    int _number = 0;
};

[[noreturn]] void fail(int line, const std::string& what) {
    throw ReadError("atlas line " + std::to_string(line) + ": " + what);
}

// "key: a, b, c" split into key and up to four trimmed values.
struct Entry {
    std::string_view key;
    std::string_view values[4];
    // How many values the last split filled; slots past it may still hold views from an earlier
    // line when the Entry is reused.
    int count = 0;
};

// Returns false, leaving the entry untouched, when there is no colon. Otherwise count is at least
// 1, as "key:" gives one empty value, so values[0] can be read without a check. Values after the
// fourth are dropped.
bool splitEntry(std::string_view line, Entry& entry) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    entry.key = trim(line.substr(0, colon));
    std::string_view rest = line.substr(colon + 1);
    entry.count = 0;
    while (entry.count < 4) {
        const size_t comma = rest.find(',');
        entry.values[entry.count++] = trim(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        rest = rest.substr(comma + 1);
    }
    return true;
}

// Accepts the text only if it is a number from end to end: empty text, "12px", "+5" and values too
// large for int all fail.
int toInt(std::string_view text, int line) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end)
        fail(line, "not a whole number: '" + std::string(text) + "'");
    return value;
}

// Counts values but does not look at them: "size: ," passes with two empty ones, which toInt then
// rejects.
void needValues(const Entry& entry, int count, int line) {
    if (entry.count < count)
        fail(line, "'" + std::string(entry.key) + "' needs " + std::to_string(count) + " values");
}

AtlasFilter filterOf(std::string_view name, int line) {
    static constexpr std::pair<std::string_view, AtlasFilter> kNames[] = {
        {"Nearest", AtlasFilter::Nearest},
        {"Linear", AtlasFilter::Linear},
        {"MipMap", AtlasFilter::MipMap},
        {"MipMapNearestNearest", AtlasFilter::MipMapNearestNearest},
        {"MipMapLinearNearest", AtlasFilter::MipMapLinearNearest},
        {"MipMapNearestLinear", AtlasFilter::MipMapNearestLinear},
        {"MipMapLinearLinear", AtlasFilter::MipMapLinearLinear},
    };
    for (const auto& [text, filter] : kNames)
        if (text == name)
            return filter;
    fail(line, "unknown filter '" + std::string(name) + "'");
}

void readPageEntry(AtlasPage& page, const Entry& e, int line) {
    if (e.key == "size") {
        needValues(e, 2, line);
        page.width = toInt(e.values[0], line);
        page.height = toInt(e.values[1], line);
        if (page.width < 0 || page.height < 0)
            fail(line, "negative page size");
    } else if (e.key == "format") {
        page.format = std::string(e.values[0]);
    } else if (e.key == "filter") {
        needValues(e, 2, line);
        page.minFilter = filterOf(e.values[0], line);
        page.magFilter = filterOf(e.values[1], line);
    } else if (e.key == "repeat") {
        // Searches for the letters, so "x", "y" and "xy" each switch on the matching axes, and a
        // value with neither leaves both wraps as they were.
        const std::string_view r = e.values[0];
        if (r.find('x') != std::string_view::npos)
            page.uWrap = AtlasWrap::Repeat;
        if (r.find('y') != std::string_view::npos)
            page.vWrap = AtlasWrap::Repeat;
    }
    // Other page keys (pma, scale of later versions) change nothing here.
}

// Unknown keys fall through without an error. The size is not checked for sign here but in
// finishRegion.
void readRegionEntry(AtlasRegion& region, const Entry& e, int line) {
    if (e.key == "rotate") {
        if (e.values[0] == "true")
            region.degrees = 90;
        else if (e.values[0] == "false")
            region.degrees = 0;
        else
            region.degrees = toInt(e.values[0], line);
        // Set for 90 degrees alone; finishRegion goes by degrees, so that 270 swaps the sides as
        // well.
        region.rotate = region.degrees == 90;
    } else if (e.key == "xy") {
        needValues(e, 2, line);
        region.x = toInt(e.values[0], line);
        region.y = toInt(e.values[1], line);
    } else if (e.key == "size") {
        needValues(e, 2, line);
        region.width = toInt(e.values[0], line);
        region.height = toInt(e.values[1], line);
    } else if (e.key == "orig") {
        needValues(e, 2, line);
        region.originalWidth = toInt(e.values[0], line);
        region.originalHeight = toInt(e.values[1], line);
    } else if (e.key == "offset") {
        needValues(e, 2, line);
        region.offsetX = float(toInt(e.values[0], line));
        region.offsetY = float(toInt(e.values[1], line));
    } else if (e.key == "index") {
        region.index = toInt(e.values[0], line);
    } else if (e.key == "split" || e.key == "pad") {
        needValues(e, 4, line);
        std::vector<int>& list = e.key == "split" ? region.splits : region.pads;
        // A repeated key replaces the earlier four numbers instead of adding to them.
        list.clear();
        for (int i = 0; i < 4; ++i)
            list.push_back(toInt(e.values[i], line));
    }
}

// Must run once the region's entries and its page's size have been read. The line passed in is
// where the region ended, so a negative size is reported there, not at its "size" entry.
void finishRegion(AtlasRegion& region, int line) {
    const AtlasPage& page = *region.page;
    if (region.width < 0 || region.height < 0)
        fail(line, "region '" + region.name + "' has a negative size");
    // With no "orig" entry the original size is taken to be the packed size.
    if (region.originalWidth == 0 && region.originalHeight == 0) {
        region.originalWidth = region.width;
        region.originalHeight = region.height;
    }
    // A page without a size divides by 1, which avoids division by zero and leaves the coordinates
    // in pixels.
    const float w = page.width > 0 ? float(page.width) : 1.0f;
    const float h = page.height > 0 ? float(page.height) : 1.0f;
    region.u = float(region.x) / w;
    region.v = float(region.y) / h;
    // A quarter turn swaps the sides the region covers on the page. On a 256x128 page, a 64x32
    // region at 64,32 turned by 90 gives u 0.25, v 0.25, u2 (64+32)/256 = 0.375 and v2 (32+64)/128
    // = 0.75.
    const bool turned = region.degrees == 90 || region.degrees == 270;
    region.u2 = float(region.x + (turned ? region.height : region.width)) / w;
    region.v2 = float(region.y + (turned ? region.width : region.height)) / h;
}

}  // namespace

// Without createTexture the loader is dropped, so neither loading nor unloading takes place. A
// loader that is kept must outlive the atlas, because the destructor calls it.
Atlas::Atlas(std::string_view text, const std::string& folder, TextureLoader* loader, bool createTexture)
    : _loader(createTexture ? loader : nullptr) {
    try {
        read(text, folder);
    } catch (...) {
        // The destructor will not run: give back what was loaded so far.
        releasePages();
        throw;
    }
}

void Atlas::read(std::string_view text, const std::string& folder) {
    Lines lines(text);
    std::string_view line;
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    // True from a page's name until its first region or its end, which also means its image has
    // not been loaded yet; this keeps each page to one load.
    bool pageHeader = false;
    Entry entry;
    while (lines.next(line)) {
        // Further blank lines in a row do nothing, since page and region are already null.
        if (line.empty()) {
            if (page && _loader && pageHeader)
                _loader->load(*page, folder + page->name);
            if (region)
                finishRegion(*region, lines.number());
            page = nullptr;
            region = nullptr;
            pageHeader = false;
            continue;
        }
        const bool isEntry = splitEntry(line, entry);
        if (!page) {
            if (isEntry)
                fail(lines.number(), "a page must start with its image name");
            // Pages are held by pointer, so the region->page links stay valid while the vector
            // grows.
            _pages.push_back(std::make_unique<AtlasPage>());
            page = _pages.back().get();
            page->name = std::string(line);
            pageHeader = true;
            continue;
        }
        if (isEntry) {
            if (region)
                readRegionEntry(*region, entry, lines.number());
            else
                readPageEntry(*page, entry, lines.number());
            continue;
        }
        // A region name ends the page's header.
        if (pageHeader && _loader)
            _loader->load(*page, folder + page->name);
        pageHeader = false;
        if (region)
            finishRegion(*region, lines.number());
        _regions.push_back(std::make_unique<AtlasRegion>());
        region = _regions.back().get();
        region->name = std::string(line);
        region->page = page;
    }
    // Text that stops without a final newline never reaches the blank-line branch, so its last
    // page and region are completed here.
    if (page && pageHeader && _loader)
        _loader->load(*page, folder + page->name);
    if (region)
        finishRegion(*region, lines.number());
}

Atlas::~Atlas() { releasePages(); }

// Pages whose load never gave a renderer object are skipped, as can happen after a parse error.
// Clearing the pointer keeps a second call from unloading twice.
void Atlas::releasePages() {
    if (!_loader)
        return;
    for (const auto& page : _pages) {
        if (page->rendererObject)
            _loader->unload(page->rendererObject);
        page->rendererObject = nullptr;
    }
}

// Linear search by exact name: of several regions with the same name the first in the text wins,
// and null means none matched. The atlas keeps ownership of the result.
AtlasRegion* Atlas::findRegion(std::string_view name) const {
    for (const auto& region : _regions)
        if (region->name == name)
            return region.get();
    return nullptr;
}

}  // namespace spine
