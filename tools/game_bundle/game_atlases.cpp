/*
 * Reads an XML resource description, checks that the files it names exist in the folder, and turns
 * its atlas elements into binary bundle items. addResourceDescription walks the root's children in
 * document order, carrying a Walk whose current path "set" elements change for the elements after
 * them. An atlas gets its own copy of that state, gathers its pictures under rising ids and is
 * added to the folder as one item. Problems surface as std::runtime_error, which ends the walk at
 * the first one.
 */
#include "tools/game_bundle/game_atlases.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bundle/atlas_desc.h"
#include "bundle/compiled_bundle.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/game_bundle/game_folder.h"
#include "tools/game_bundle/game_pictures.h"

namespace game_bundle {
namespace {

// The inherited state of the walk: the current path, empty or ending in "/".
struct Walk {
    const GameFolder& folder;
    std::string descriptionFolder;
    std::string path;

    // Swaps a leading "./" or ".\" for the description's folder: with "fonts/" as that folder,
    // "./a.png" becomes "fonts/a.png". Other values come back unchanged, relative to the game
    // folder.
    std::string join(const std::string& value) const {
        return value.rfind("./", 0) == 0 || value.rfind(".\\", 0) == 0 ? descriptionFolder + value.substr(2) : value;
    }
    // A new path replaces the current one and is not appended to it. An element without the
    // attribute leaves the path alone, while an empty attribute resets it to the game folder's
    // root.
    void apply(const pugi::xml_node& node) {
        if (const pugi::xml_attribute attribute = node.attribute("path")) {
            path = join(attribute.as_string());
            if (!path.empty() && path.back() != '/')
                path += '/';
        }
    }
    // A file attribute as a path of the folder.
    std::string file(const pugi::xml_node& node) const {
        const std::string value = node.attribute("file").as_string();
        if (value.empty())
            throw std::runtime_error("an element \"" + std::string(node.name()) + "\" names no file");
        // A "./" name skips the current path altogether; other names get it as a plain prefix,
        // which is why apply() makes it end in "/".
        const bool local = value.rfind("./", 0) == 0 || value.rfind(".\\", 0) == 0;
        return folder.resolve("", local ? join(value) : path + value);
    }
};

// An element by its name and line, as an editor shows it.
std::string where(const std::string& text, const pugi::xml_node& node) {
    const size_t offset = std::min(size_t(std::max<ptrdiff_t>(node.offset_debug(), 0)), text.size());
    const long line = 1 + std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(offset), '\n');
    return "element \"" + std::string(node.name()) + "\" on line " + std::to_string(line);
}

// The walk comes by value, so a path set on or inside the atlas ends with it and the caller's
// later elements keep their own.
void addAtlas(GameFolder& folder, const std::string& text, Walk walk, const pugi::xml_node& atlas) {
    walk.apply(atlas);
    bundle::OxyAtlasDesc description;
    int32_t id = 0;
    for (const pugi::xml_node& child : atlas.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::strcmp(child.name(), "set") == 0) {
            walk.apply(child);
            continue;
        }
        if (std::strcmp(child.name(), "image") != 0)
            throw std::runtime_error(where(text, child) + ": an atlas holds only \"image\" and \"set\" elements");
        const std::string picture = walk.file(child);
        // The picture must be one the terminal can show.
        try {
            readPicture(picture, folder.read(picture));
        } catch (const std::exception& e) {
            throw std::runtime_error(where(text, child) + ", file=\"" + child.attribute("file").as_string() +
                                     "\" (" + picture + "): " + e.what());
        }
        // The id is raised before use, so the first picture gets 1. A picture listed twice takes
        // two ids.
        description.imagesById[++id] = picture;
    }
    if (description.imagesById.empty())
        throw std::runtime_error(where(text, atlas) + ": the atlas lists no images");
    const std::vector<uint8_t> identity = description.serialize();
    bundle_writer::BundleItem item = bundle_writer::publishedItem(description.name() + ".atlas",
                                                                  bundle::kResKindBinary,
                                                                  std::string(identity.begin(), identity.end()));
    // The pictures in id order, by which the terminal tells a script whose
    // description names no atlas which id differs from this one.
    for (const auto& [id, picture] : description.imagesById)
        item.names.push_back(picture);
    folder.add(item);
}

}  // namespace

void addResourceDescription(GameFolder& folder, const std::string& path) {
    const std::string text = folder.read(path);
    pugi::xml_document document;
    // load_buffer parses a copy, so the text stays intact for where() to count line breaks in.
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed)
        throw std::runtime_error(std::string("not XML: ") + parsed.description() + " at byte " +
                                 std::to_string(parsed.offset));
    const pugi::xml_node root = document.document_element();
    Walk walk{folder, folderOf(path), ""};
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string name = child.name();
        if (name == "set")
            walk.apply(child);
        else if (name == "atlas")
            addAtlas(folder, text, walk, child);
        else if (name == "font" || name == "bmfc_font" || name == "sdfont" || name == "buffer" || name == "sound")
            walk.file(child);
        else
            throw std::runtime_error(where(text, child) + ": not a resource a script can ask the bundle for");
    }
}

}  // namespace game_bundle
