#include "engine/scene/text/text_builder.h"

#include <cstring>
#include <memory>

#include <pugixml.hpp>

#include "engine/core/log.h"
#include "engine/scene/text/text_node.h"

namespace engine::text {

namespace {

// Building, laying out, drawing and destroying the tree all recurse, so the
// tree is cut at a depth far beyond any real markup instead of letting a
// hostile text exhaust the stack.
constexpr int kMaxDepth = 200;

// Each node is owned here until its parent takes it: when the engine
// objects run out halfway (a text of millions of parts), what was built is
// freed again on the way out instead of keeping the storage full.
std::unique_ptr<Node> buildNode(const pugi::xml_node& xml, int depth, bool& cut) {
    std::unique_ptr<Node> node;
    const char* name = xml.name();
    if (std::strcmp(name, "div") == 0) {
        auto div = std::make_unique<DivNode>();
        for (const pugi::xml_attribute& attribute : xml.attributes())
            if (std::strcmp(attribute.name(), "c") == 0 || std::strcmp(attribute.name(), "color") == 0)
                div->color = hexToColor(attribute.value());
        node = std::move(div);
    } else if (std::strcmp(name, "br") == 0) {
        node = std::make_unique<BrNode>();
    } else if (xml.value()[0] != '\0') {
        node = std::make_unique<TextNode>(xml.value());
    } else {
        node = std::make_unique<Node>();
    }
    if (depth >= kMaxDepth) {
        cut = cut || xml.first_child();
        return node;
    }
    for (const pugi::xml_node& child : xml.children())
        node->appendNode(buildNode(child, depth + 1, cut).release());
    return node;
}

}  // namespace

Node* TextBuilder::parse(const std::string& text) {
    const std::string wrapped = "<r>" + text + "</r>";
    pugi::xml_document document;
    // The status is ignored on purpose: what was read before an error is kept.
    document.load_buffer(wrapped.data(), wrapped.size());
    bool cut = false;
    Node* root = buildNode(document.first_child(), 0, cut).release();
    if (cut)
        log::warning("text markup nested deeper than %d elements: the deeper content is left out", kMaxDepth);
    return root;
}

}  // namespace engine::text
