/*
 * Builds a Font and its page textures from a bitmap font description. Creation runs in a fixed
 * order: the description is read, pages are appended, then glyphs are built, since a glyph needs
 * its page's size and texture object. Pixels normally follow in onLoad, which requests the page
 * textures through the load context and registers a restore callback for them. Glyphs and pages
 * refer to the same texture objects, so loading, unloading and restoring leave the metrics
 * untouched.
 */
#include "engine/res/res_font_bm.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/fs/file.h"
#include "engine/render/memory_texture.h"
#include "engine/res/font.h"
#include "engine/res/load_context.h"
#include "engine/res/res_font_description.h"
#include "engine/res/resources.h"

namespace engine {

namespace {

// The part of a path up to and including its last "/" or "\".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An unknown page size of 0 gives the fraction 0 instead of a division by zero.
float fraction(int value, float pageSize) { return pageSize > 0.0f ? float(value) / pageSize : 0.0f; }

// A measure of the description in whole pixels, rounded as int(value + 0.5)
// rounds. A description may announce any number (the XML form "inf" or
// "1e30", the text form up to 2^31 - 1): beyond what a page or font can
// measure it is taken at that bound, and what is no number is 0, so that no
// conversion leaves the range of an int.
int wholePixels(float value) {
    constexpr float kLargest = 65535.0f;
    if (!std::isfinite(value))
        return 0;
    // 12.5 becomes 13 and 1e30 becomes 65535; the clamp has to come before the cast.
    return int(std::clamp(value, -kLargest, kLargest) + 0.5f);
}

}  // namespace

ResFontBM::ResFontBM() = default;

ResFontBM::~ResFontBM() {
    for (FontPage& page : _pages)
        if (page.texture)
            page.texture->release();
    _pages.clear();
    _font.reset();
    setLoadCounter(0);
}

void ResFontBM::loadDescription(ResourceBuildContext* context, bool distanceField, bool prebuilt, int downsample) {
    _sdf = distanceField;
    if (_sdf)
        _format = TextureFormat::L8;
    if (context) {
        const pugi::xml_node element = context->cursor.getElement();
        downsample = element.attribute("downsample").as_int(1);
        _premultipliedAlpha = element.attribute("premultiplied_alpha").as_bool(_premultipliedAlpha);
        _file = context->cursor.resolvePath("file");
        // This sets the name, so it must run before the prebuilt path is put together: id "Main"
        // with the prebuilt folder "p/" reads "p/main.fnt".
        initFromElement(_file, element);
        if (prebuilt)
            _file = context->prebuiltFolder + getName() + ".fnt";
    }
    parseDescription(getName(), downsample, context);
}

void ResFontBM::parseDescription(const std::string& resourceName, int downsample, ResourceBuildContext* context) {
    file::ByteBuffer bytes;
    file::readFile(_file, bytes, ReportError);
    // Nothing is built from an empty file; on a new object _font stays null and getFont returns
    // null.
    if (bytes.empty())
        return;
    if (downsample <= 0) {
        // Every metric is divided by it: 0 would make infinite glyphs and
        // a negative factor mirrored ones.
        log::warning("font %s: downsample %d is not positive, 1 is used", _file.c_str(), downsample);
        downsample = 1;
    }
    const BMFontDescription description = parseBMFontDescription(bytes.data(), bytes.size());
    if (description.truncated)
        log::warning("font %s: the description ends before its announced pages or glyphs", _file.c_str());
    buildFont(description, resourceName, downsample, context);
}

void ResFontBM::buildFont(const BMFontDescription& description, const std::string& resourceName, int downsample,
                          ResourceBuildContext* context) {
    // The description measures full-size art while the page images are smaller by this factor, so
    // a size of 64 with downsample 2 makes a 32 pixel font.
    const float ds = float(downsample);
    const float size = description.size / ds;
    const float lineHeight = description.lineHeight / ds;
    const float base = description.base / ds;
    const float scaleW = description.scaleW / ds;
    const float scaleH = description.scaleH / ds;

    const std::string folder = folderOf(_file);
    for (const std::string& pageFile : description.pages)
        appendPage(wholePixels(scaleW), wholePixels(scaleH), folder, pageFile);

    // Without a page size in the description the glyph fractions need the
    // images' own sizes, so the pages are loaded now.
    if (scaleW == 0.0f)
        load(nullptr);

    const int roundedSize = wholePixels(std::fabs(size));
    _font.reset(new Font());
    // With lineHeight 40, size -32, base 30 and downsample 1 the last measure is 40 + 32 - 30 =
    // 42; a negative size counts by its magnitude.
    _font->init(resourceName.c_str(), roundedSize, roundedSize, wholePixels(lineHeight + std::fabs(size) - base), _sdf);
    _size = roundedSize;
    if (context) {
        const float sf = context->cursor.getMeta().attribute("sf").as_float(1.0f);
        const float factor = context->cursor.getScaleFactor();
        // An sf of 2 with a scale factor of 4 gives 0.5; a factor of 0 or less is not divided by.
        _font->setScale(factor > 0.0f ? sf / factor : sf);
    }

    int skipped = 0;
    for (const BMFontCharEntry& entry : description.chars) {
        // The page number comes from the file and indexes _pages by position, so it must be
        // checked before the access below.
        if (entry.page < 0 || size_t(entry.page) >= _pages.size()) {
            ++skipped;
            continue;
        }
        const FontPage& page = _pages[size_t(entry.page)];
        // A size the texture already knows wins over the announced one, which may be 0 or differ
        // from the image.
        const int textureWidth = page.texture && page.texture->getWidth() > 0 ? page.texture->getWidth() : page.width;
        const int textureHeight =
            page.texture && page.texture->getHeight() > 0 ? page.texture->getHeight() : page.height;
        // Glyph rectangles count full-size pixels, so the texture size is scaled back up: x 128 on
        // a 256 wide texture with downsample 2 gives 128 / 512 = 0.25.
        const float fullWidth = float(textureWidth) * ds;
        const float fullHeight = float(textureHeight) * ds;

        Glyph glyph;
        glyph.src = RectF(fraction(entry.x, fullWidth), fraction(entry.y, fullHeight),
                          fraction(entry.width, fullWidth), fraction(entry.height, fullHeight));
        glyph.size = Vector2(float(entry.width) / ds, float(entry.height) / ds);
        // Vertical offsets are turned from the top of the line to the baseline: yoffset 10 with
        // base 30 and downsample 1 gives -20, which is above it.
        glyph.offset = Vector2(float(entry.xoffset) / ds, float(entry.yoffset) / ds - base);
        glyph.advance = Vector2(float(entry.xadvance) / ds, 0.0f);
        glyph.texture = page.texture;
        glyph.code = packUtf8Code(entry.id);
        _font->addGlyph(glyph);
    }
    if (skipped)
        log::warning("font %s: %d glyphs name a page the font does not have and are left out", _file.c_str(),
                     skipped);
}

void ResFontBM::appendPage(int width, int height, const std::string& folder, const std::string& file) {
    FontPage page;
    page.file = folder.empty() ? file : folder + "//" + file;
    page.texture = newNativeTexture();
    page.texture->setName(page.file);
    page.width = width;
    page.height = height;
    // The null handle declares size without pixels. A page announced with width 0 stays undeclared
    // until its image is loaded.
    if (width != 0)
        page.texture->init(NativeTextureHandle(0), width, height, TextureFormat::undefined);
    _pages.push_back(std::move(page));
}

// The Font is built under the name this resource has now, so the name must be set before the call.
void ResFontBM::initFromFile(const std::string& path, bool premultipliedAlpha) {
    _premultipliedAlpha = premultipliedAlpha;
    _file = path;
    parseDescription(getName(), 1, nullptr);
}

void ResFontBM::initDistanceFieldFromFile(const std::string& path, int downsample) {
    _premultipliedAlpha = true;
    _sdf = true;
    _format = TextureFormat::L8;
    _file = path;
    parseDescription(getName(), downsample, nullptr);
}

// One font answers for all names and sizes. It belongs to this resource, and the pointer dies with
// it or when the description is built again.
const Font* ResFontBM::getFont(const char*, int) const { return _font.get(); }

// The size is written for ordinary fonts too, and is 0 while no font is built; the return value
// alone tells the kind.
bool ResFontBM::isDistanceField(int& size) const {
    size = _font ? _font->getSize() : 0;
    return _sdf;
}

void ResFontBM::loadPage(FontPage& page, LoadResourcesContext* context) {
    if (!context || !page.texture || !context->shouldLoad(page.texture))
        return;
    file::ByteBuffer bytes;
    file::readFile(page.file, bytes, ReportError);
    CreateTextureRequest request;
    request.source = intrusive_ptr<MemoryTexture>(new MemoryTexture());
    // An unreadable page decodes to the small transparent image: the font
    // stays usable, its glyphs on that page draw nothing.
    request.source->initFromBuffer(bytes, !_premultipliedAlpha, _format);
    request.target = page.texture;
    context->createTexture(request);
    // Restoring a page comes back through this method, so the callback is registered again for the
    // next loss.
    page.texture->registerRestore(&ResFontBM::restorePage, this);
}

void ResFontBM::onLoad(LoadResourcesContext* context) {
    for (FontPage& page : _pages)
        loadPage(page, context);
}

void ResFontBM::onUnload() {
    for (FontPage& page : _pages)
        if (page.texture)
            page.texture->release();
}

// The callback receives a texture, not a page, so the page is found by comparing addresses and
// just that one is reloaded.
void ResFontBM::restorePage(Restorable* restorable, void* userData) {
    ResFontBM* self = static_cast<ResFontBM*>(userData);
    for (FontPage& page : self->_pages)
        if (static_cast<Restorable*>(page.texture.get()) == restorable) {
            self->loadPage(page, LoadResourcesContext::restoreContext());
            return;
        }
}

namespace {

intrusive_ptr<Resource> createWith(ResourceBuildContext& context, bool distanceField, bool prebuilt) {
    intrusive_ptr<ResFontBM> font(new ResFontBM());
    // The 1 has no effect here, because with a context the element's own downsample replaces it.
    font->loadDescription(&context, distanceField, prebuilt, 1);
    if (context.resources)
        context.resources->add(font.get());
    return font;
}

}  // namespace

intrusive_ptr<Resource> ResFontBM::createFont(ResourceBuildContext& context) {
    return createWith(context, false, false);
}

intrusive_ptr<Resource> ResFontBM::createPrebuiltFont(ResourceBuildContext& context) {
    return createWith(context, false, true);
}

intrusive_ptr<Resource> ResFontBM::createDistanceFieldFont(ResourceBuildContext& context) {
    return createWith(context, true, false);
}

void ResFontBM::registerTypes() {
    Resources::addResourceType(&ResFontBM::createFont, "font");
    Resources::addResourceType(&ResFontBM::createPrebuiltFont, "bmfc_font");
    Resources::addResourceType(&ResFontBM::createDistanceFieldFont, "sdfont");
}

void ResFontBM::unregisterTypes() {
    Resources::removeResourceType("font");
    Resources::removeResourceType("bmfc_font");
    Resources::removeResourceType("sdfont");
}

}  // namespace engine
