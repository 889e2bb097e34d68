#pragma once
// Reads the markup of text fields into a node tree: the text is wrapped in
// one root element and read as XML; "div" elements with a "c" or "color"
// attribute become coloured spans, "br" elements line breaks, text becomes
// text nodes, and any other element only groups its content. Malformed
// markup is not an error: whatever the XML reader built is shown.
//
// A colour is six hexadecimal digits (RRGGBB, opaque) or eight (RRGGBBAA,
// also after "0x"). A colour of another form, another attribute of a div
// and another tag are logged, each once in the process with the text it
// was first met in, and the text is still drawn: such a colour is ignored
// (the div keeps the colour around it, or an earlier colour attribute's),
// such a tag only groups its content.
#include <string>

namespace engine::text {

class Node;

class TextBuilder {
public:
    virtual ~TextBuilder() = default;
    // The root of a new tree (owned by the caller); never null. When the
    // engine objects run out (PoolExhausted, a std::bad_alloc) it throws and
    // nothing of the tree is left.
    Node* parse(const std::string& text);
};

}  // namespace engine::text
