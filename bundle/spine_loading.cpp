/*
 * Creating an atlas or a skeleton makes a wrapper and requests its item; the request's callback
 * then parses the file into the wrapper or leaves an error text there. The wrapper's `delivered`
 * flag records that parsing was tried, whatever came of it, and keeps a second callback from
 * parsing again. A skeleton is parsed against its atlas, so an atlas still to come is made a
 * dependency of the skeleton's item. Page names gathered by one atlas build stay in its item, for
 * the next creation to request early.
 */
#include "bundle/spine_loading.h"

#include <cctype>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/spine_texture_loader.h"
#include "engine/core/log.h"
#include "engine/core/path.h"
#include "spine/skeleton_binary.h"
#include "spine/skeleton_json.h"

namespace bundle {
namespace {

// The item's bytes: kept in its record after the first read, so that later
// objects over the same file do not read it again. Empty when unreadable.
const std::vector<uint8_t>& fileBytes(CompiledResInfoItem& item) {
    if (!item.info) {
        item.kind = kResKindBinary;
        item.info = std::make_shared<CachedFileInfoBinary>();
    }
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<uint8_t> none;
    auto* record = dynamic_cast<CachedFileInfoBytes*>(item.info.get());
    if (!record)
        return none;
    // Empty data means not read yet or not readable, so a failed read is tried again at the next
    // call.
    if (record->data.empty()) {
        std::vector<uint8_t> bytes;
        if (ResCollector::instance().readCachedFile(item, bytes, engine::ReportError))
            record->data.swap(bytes);
    }
    return record->data;
}

void buildAtlas(SpineAtlas& wrapper, CompiledResInfoItem& item, const std::string& folder) {
    const std::vector<uint8_t>& bytes = fileBytes(item);
    SpineTextureLoader& loader = SpineTextureLoader::instance();
    // The loader is shared by all atlas builds: names left from an earlier one would end up in
    // this item.
    loader.pageNames.clear();
    // Set before parsing, so that a refused atlas counts as delivered and readSkeleton can tell it
    // from one still to come.
    wrapper.delivered = true;
    try {
        wrapper.atlas = std::make_unique<spine::Atlas>(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), folder, &loader, true);
    } catch (const spine::ReadError& e) {
        wrapper.error = e.what();
        engine::log::error("atlas '" + wrapper.name + "' refused: " + wrapper.error);
        return;
    }
    // Reached only after a good parse; a refused atlas leaves the item's earlier names in place.
    item.names.swap(loader.pageNames);
}

void readSkeleton(SpineSkeletonData& wrapper, CompiledResInfoItem& item, const std::string& extension,
                  const std::shared_ptr<SpineAtlas>& atlas) {
    wrapper.delivered = true;
    // The reader gets a bare pointer to the atlas; this share keeps the atlas alive as long as the
    // skeleton data's wrapper.
    wrapper.atlas = atlas;
    if (!atlas->atlas) {
        wrapper.error = atlas->delivered ? "its atlas '" + atlas->name + "' was refused: " + atlas->error
                                         : "its atlas '" + atlas->name + "' is not loaded";
        engine::log::error("skeleton data '" + wrapper.name + "' refused: " + wrapper.error);
        return;
    }
    const std::vector<uint8_t>& bytes = fileBytes(item);
    if (extension == "JSON") {
        spine::SkeletonJson reader(atlas->atlas.get());
        reader.setScale(1);
        wrapper.data = reader.readSkeletonData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        wrapper.error = reader.getError();
    } else {
        spine::SkeletonBinary reader(atlas->atlas.get());
        reader.setScale(1);
        wrapper.data = reader.readSkeletonData(bytes.data(), bytes.size());
        wrapper.error = reader.getError();
    }
    if (!wrapper.data)
        engine::log::error("skeleton data '" + wrapper.name + "' refused: " + wrapper.error);
}

}  // namespace

const spine::SkeletonData& SpineSkeletonData::require() const {
    if (data)
        return *data;
    // Without data there are two cases: the callback has not run, so a later call may succeed, or
    // parsing failed and `error` says why.
    if (!delivered)
        throw std::runtime_error("skeleton data '" + name + "' is not loaded yet");
    throw std::runtime_error("skeleton data '" + name + "' could not be read: " + error);
}

std::shared_ptr<SpineAtlas> createSpineAtlas(const std::string& name) {
    ResCollector& collector = ResCollector::instance();
    const std::string folder = engine::path::extractFolder(name);
    const std::shared_ptr<CompiledResInfoItem> item = collector.findBinary(name);
    auto wrapper = std::make_shared<SpineAtlas>();
    wrapper->name = name;
    // The pages the previous build of this atlas used, asked for first.
    item->dependencies.clear();
    // At the first creation the list is empty and no page is requested here; after a build that
    // named two pages, both are requested before the atlas itself.
    for (const std::string& page : item->names) {
        std::shared_ptr<CompiledResInfoItem> image = collector.findImage(page, SpineTextureLoader::pageOptions());
        item->dependencies.push_back(image);
        ResAsyncLoader::requestItem(image, [](std::shared_ptr<CompiledResInfoItem>) {});
    }
    ResAsyncLoader::requestItem(item, [wrapper, folder](std::shared_ptr<CompiledResInfoItem> delivered) {
        if (!wrapper->delivered)
            buildAtlas(*wrapper, *delivered, folder);
    });
    return wrapper;
}

std::shared_ptr<SpineSkeletonData> createSpineSkeletonData(const std::shared_ptr<SpineAtlas>& atlas,
                                                           const std::string& name, std::string extension) {
    // "json" becomes "JSON". The cast is needed because toupper is undefined for negative char
    // values.
    for (char& c : extension)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (extension != "JSON" && extension != "SKEL")
        throw std::invalid_argument("unknown file ext: " + extension);
    ResCollector& collector = ResCollector::instance();
    const std::shared_ptr<CompiledResInfoItem> item = collector.findBinary(name);
    auto wrapper = std::make_shared<SpineSkeletonData>();
    wrapper->name = name;
    // The skeleton waits for its atlas (and so for the atlas's pages).
    if (!atlas->delivered) {
        const std::shared_ptr<CompiledResInfoItem> atlasItem = collector.findBinary(atlas->name);
        // Two skeletons made from one file before the atlas arrives share this item; the search
        // keeps the atlas from being listed twice.
        bool listed = false;
        for (const auto& dependency : item->dependencies)
            listed = listed || dependency == atlasItem;
        if (!listed)
            item->dependencies.push_back(atlasItem);
    }
    ResAsyncLoader::requestItem(item, [wrapper, extension, atlas](std::shared_ptr<CompiledResInfoItem> delivered) {
        if (!wrapper->delivered)
            readSkeleton(*wrapper, *delivered, extension, atlas);
    });
    return wrapper;
}

}  // namespace bundle
