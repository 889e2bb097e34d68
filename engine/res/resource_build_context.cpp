/*
 * Walks the child elements of a resource description and pairs each, by position, with a child of
 * the meta description. The path, load flag, scale factor and hit-test flag live in the walking
 * cursor, where "set" elements change them for the siblings that follow. A cursor handed out gets
 * its own copy of that state, so changes made while reading one child do not reach its siblings.
 */
#include "engine/res/resource_build_context.h"

#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {

// Frames are whole pixels of 16 bits: a larger factor makes no frame of any
// picture that a frame can hold, and one that is no finite number none at all.
constexpr float kLargestScaleFactor = 65535.0f;

bool startsWithDotSlash(const std::string& value) {
    return value.size() >= 2 && value[0] == '.' && (value[1] == '/' || value[1] == '\\');
}

}  // namespace

ResourceXmlCursor::ResourceXmlCursor(const std::string& xmlFolder, pugi::xml_node element, pugi::xml_node meta)
    : _xmlFolder(xmlFolder), _element(element), _meta(meta) {}

// Only element nodes count as children: text and other nodes between
// elements would otherwise shift the pairing with the meta description.
pugi::xml_node ResourceXmlCursor::advance(pugi::xml_node parent, pugi::xml_node current, bool& first) {
    // The flag tells a walk that has not begun from one that has run out, since the current node
    // is empty in both cases. Without it, a call after the end would start over at the first
    // child.
    pugi::xml_node node;
    if (first) {
        first = false;
        node = parent.first_child();
    } else if (current) {
        node = current.next_sibling();
    }
    while (node && node.type() != pugi::node_element)
        node = node.next_sibling();
    return node;
}

ResourceXmlCursor ResourceXmlCursor::next() {
    for (;;) {
        _child = advance(_element, _child, _firstChild);
        _metaChild = advance(_meta, _metaChild, _firstMeta);
        // The meta side has already moved on for this "set", which keeps the pairs aligned: with
        // the children "set", "atlas", the atlas gets the second meta child.
        if (_child && std::string_view(_child.name()) == "set") {
            applyAttributes(_child);
            continue;
        }
        ResourceXmlCursor result(_xmlFolder, _child, _metaChild);
        result._path = _path;
        result._scaleFactor = _scaleFactor;
        result._load = _load;
        result._hitTest = _hitTest;
        return result;
    }
}

ResourceXmlCursor ResourceXmlCursor::nextImage() {
    for (;;) {
        // Passed-over elements still use up a meta child, and "set" elements between images still
        // take effect, because both happen inside next.
        ResourceXmlCursor child = next();
        const pugi::xml_node element = child.getElement();
        if (!element || std::string_view(element.name()) == "image")
            return child;
    }
}

pugi::xml_node ResourceXmlCursor::nextMeta() {
    _metaChild = advance(_meta, _metaChild, _firstMeta);
    return _metaChild;
}

void ResourceXmlCursor::applyAttributes(pugi::xml_node element) {
    for (pugi::xml_attribute attribute : element.attributes()) {
        const std::string_view name = attribute.name();
        if (name == "path") {
            // A new path replaces the old one instead of extending it. With the XML folder
            // "data/", "./img" gives "data/img/" and "img" gives "img/"; an empty value clears the
            // path.
            std::string resolved = joinXmlFolder(attribute.as_string());
            if (!resolved.empty())
                resolved += "/";
            _path = resolved;
        } else if (name == "load") {
            _load = attribute.as_bool();
        } else if (name == "scale_factor") {
            const float factor = attribute.as_float();
            if (std::isfinite(factor) && std::fabs(factor) <= kLargestScaleFactor)
                _scaleFactor = factor;
            else
                log::errorFormatted("resource description: scale_factor '%s' is no usable scale (a finite number "
                                    "from -%g to %g); %g is kept",
                                    attribute.as_string(), double(kLargestScaleFactor), double(kLargestScaleFactor),
                                    double(_scaleFactor));
        } else if (name == "hit_test") {
            _hitTest = attribute.as_bool();
        }
    }
}

std::string ResourceXmlCursor::joinXmlFolder(const std::string& value) const {
    if (startsWithDotSlash(value))
        return _xmlFolder + value.substr(2);
    return value;
}

std::string ResourceXmlCursor::resolvePath(const char* attributeName) const {
    // A missing attribute reads as an empty string, so the result is then the current path alone.
    // With the folder "data/" and the path "data/img/", "a.png" gives "data/img/a.png" and
    // "./a.png" gives "data/a.png".
    const std::string value = _element.attribute(attributeName).as_string();
    if (startsWithDotSlash(value))
        return _xmlFolder + value.substr(2);
    return _path + value;
}

}  // namespace engine
