#include "tools/game_bundle/game_folder.h"

#include <stdexcept>

#include "bundle/res_collector_prop.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/game_bundle/game_pictures.h"

namespace fs = std::filesystem;

namespace game_bundle {

GameFolder::GameFolder(fs::path root) : _root(std::move(root)) {
    if (!fs::is_directory(_root))
        throw std::runtime_error(_root.string() + " is no folder");
    for (const auto& entry : fs::recursive_directory_iterator(_root))
        if (!entry.is_directory())
            _files.insert(fs::relative(entry.path(), _root).generic_string());
}

std::string GameFolder::read(const std::string& path) const { return bundle_writer::readWholeFile(_root / path); }

std::string GameFolder::resolve(const std::string& folder, const std::string& name) const {
    const std::string joined = fs::path(folder + name).lexically_normal().generic_string();
    if (name.empty() || joined.empty() || joined == "." || joined.rfind("..", 0) == 0 || joined[0] == '/')
        throw std::runtime_error("'" + name + "' lies outside the game folder");
    if (!has(joined))
        throw std::runtime_error("'" + name + "' names no file of the folder (looked for " + joined + ")");
    return joined;
}

void GameFolder::add(bundle_writer::BundleItem item) {
    if (!_itemNames.insert(item.name).second)
        throw std::runtime_error("a second item named '" + item.name + "'");
    bundle.items.push_back(std::move(item));
}

void GameFolder::addPage(const std::string& path, bool distanceField) {
    const std::string name = path + bundle::ResCollectorProp::pageOptions().key();
    if (_itemNames.count(name)) {
        if (_distanceFieldPages.count(path) != size_t(distanceField))
            throw std::runtime_error("'" + path + "' is the page of a bitmap font and of another font or atlas");
        return;
    }
    const Picture picture = distanceField ? distanceFieldPage(path, read(path)) : readPicture(path, read(path));
    add(bundle_writer::publishedImage(name, picture.bytes, picture.width, picture.height));
    if (distanceField)
        _distanceFieldPages.insert(path);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace game_bundle
