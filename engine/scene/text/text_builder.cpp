#include "engine/scene/text/text_builder.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include <pugixml.hpp>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/scene/text/text_node.h"

namespace engine::text {

namespace {

// A colour the markup reads as meant: six hexadecimal digits (red, green,
// blue), or eight (red, green, blue, alpha), those eight also after "0x".
// Anything else ("#ff0000", "red", "0xff0000") would come out white or
// transparent, so it is not taken.
bool isReadableColor(const char* text) {
    size_t length = std::strlen(text);
    const bool prefixed = length > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (prefixed) {
        text += 2;
        length -= 2;
    }
    if (length != 8 && (length != 6 || prefixed))
        return false;
    for (size_t i = 0; i < length; ++i)
        if (hexDigitValue(text[i]) < 0)
            return false;
    return true;
}

// The markup a line quotes: its first bytes, on one line.
std::string quotedMarkup(const std::string& text) {
    constexpr size_t kShown = 80;
    std::string shown = text.size() > kShown ? text.substr(0, kShown) + "..." : text;
    for (char& c : shown)
        if (c == '\n' || c == '\r')
            c = ' ';
    return "\"" + shown + "\"";
}

// What the markup cannot read is said once for the whole process, with the
// first text it was met in: a field whose text changes every frame would
// repeat it otherwise. The set is bounded against texts made up on the fly.
void reportOnce(const std::string& what, const std::string& text) {
    constexpr size_t kRemembered = 256;
    static std::mutex guard;
    static std::set<std::string> reported;
    {
        const std::lock_guard<std::mutex> hold(guard);
        if (reported.size() > kRemembered || !reported.insert(what).second)
            return;
        if (reported.size() > kRemembered) {
            log::warning("text markup: more than %zu kinds of markup it cannot read: no more are logged", kRemembered);
            return;
        }
    }
    log::warning("text markup: %s, in %s", what.c_str(), quotedMarkup(text).c_str());
}

// What the node builder met that the markup does not read, for the lines
// that say so once the tree is built.
using Unread = std::set<std::string>;

void readDivAttributes(const pugi::xml_node& xml, DivNode& div, Unread& unread) {
    for (const pugi::xml_attribute& attribute : xml.attributes()) {
        const char* name = attribute.name();
        if (std::strcmp(name, "c") != 0 && std::strcmp(name, "color") != 0) {
            unread.insert(std::string("the attribute '") + name +
                          "' of a div is none it reads (c or color): it is ignored");
        } else if (!isReadableColor(attribute.value())) {
            unread.insert(std::string("the colour '") + attribute.value() +
                          "' is none it reads (six hexadecimal digits RRGGBB, as 'ff0000', or eight RRGGBBAA, as "
                          "'ff000080' or '0xff000080'): it is ignored and the text drawn");
        } else {
            div.color = hexToColor(attribute.value());
        }
    }
}

// Building, laying out, drawing and destroying the tree all recurse, so the
// tree is cut at a depth far beyond any real markup instead of letting a
// hostile text exhaust the stack.
constexpr int kMaxDepth = 200;

// Each node is owned here until its parent takes it: when the engine
// objects run out halfway (a text of millions of parts), what was built is
// freed again on the way out instead of keeping the storage full.
std::unique_ptr<Node> buildNode(const pugi::xml_node& xml, int depth, bool& cut, Unread& unread) {
    std::unique_ptr<Node> node;
    const char* name = xml.name();
    if (std::strcmp(name, "div") == 0) {
        auto div = std::make_unique<DivNode>();
        readDivAttributes(xml, *div, unread);
        node = std::move(div);
    } else if (std::strcmp(name, "br") == 0) {
        node = std::make_unique<BrNode>();
    } else if (xml.value()[0] != '\0') {
        node = std::make_unique<TextNode>(xml.value());
    } else {
        // The root the text is wrapped in is the builder's own.
        if (depth > 0 && xml.type() == pugi::node_element)
            unread.insert(std::string("the tag <") + name +
                          "> is none it reads (div, br): its content is shown as it is");
        node = std::make_unique<Node>();
    }
    if (depth >= kMaxDepth) {
        cut = cut || xml.first_child();
        return node;
    }
    for (const pugi::xml_node& child : xml.children())
        node->appendNode(buildNode(child, depth + 1, cut, unread).release());
    return node;
}

}  // namespace

Node* TextBuilder::parse(const std::string& text) {
    const std::string wrapped = "<r>" + text + "</r>";
    pugi::xml_document document;
    // The status is ignored on purpose: what was read before an error is kept.
    document.load_buffer(wrapped.data(), wrapped.size());
    bool cut = false;
    Unread unread;
    Node* root = buildNode(document.first_child(), 0, cut, unread).release();
    if (cut)
        log::warning("text markup nested deeper than %d elements: the deeper content is left out", kMaxDepth);
    for (const std::string& what : unread)
        reportOnce(what, text);
    return root;
}

}  // namespace engine::text
