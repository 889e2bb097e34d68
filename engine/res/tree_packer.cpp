/*
 * Packs images by cutting free rectangles in two until one matches the request exactly. place adds
 * the padding, lets find search and split the tree, then marks the node and copies the pixels.
 * Nothing can be placed before reset has created the root.
 */
#include "engine/res/tree_packer.h"

#include "engine/render/texture.h"
#include "engine/res/free_rect_list.h"

namespace engine {

// Either a leaf, free or occupied, or a split node that owns both children; only leaves receive
// images.
struct TreePacker::Node {
    Node* parent = nullptr;
    std::unique_ptr<Node> first;
    std::unique_ptr<Node> second;
    Rect rect;
    bool occupied = false;
};

TreePacker::TreePacker() = default;
TreePacker::~TreePacker() = default;

void TreePacker::reset(int width, int height) {
    _root = std::make_unique<Node>();
    _root->rect = Rect(0, 0, width, height);
    _bounds = Rect();
}

void TreePacker::clear() {
    _root.reset();
    _bounds = Rect();
}

TreePacker::Node* TreePacker::find(Node* node, int w, int h) {
    // Depth first without recursion: a tree of many thousand images would
    // otherwise nest as deep as it has nodes.
    while (node) {
        if (node->first) {
            // The first child is searched by a nested call, the second by continuing the loop.
            if (Node* found = find(node->first.get(), w, h))
                return found;
            node = node->second.get();
            continue;
        }
        // A leaf is split only when the request fits, so a failed search leaves the tree
        // unchanged.
        if (node->occupied || node->rect.w < w || node->rect.h < h)
            return nullptr;
        if (node->rect.w == w && node->rect.h == h)
            return node;
        const Rect& r = node->rect;
        node->first = std::make_unique<Node>();
        node->second = std::make_unique<Node>();
        node->first->parent = node->second->parent = node;
        // Cuts along the side with more left over. For 32 x 22 in 100 x 100, 78 is left below and
        // 68 beside, so a 100 x 22 row is cut first, then the 32 x 22 node from it.
        if (r.h - h < r.w - w) {
            node->first->rect = Rect(r.x, r.y, w, r.h);
            node->second->rect = Rect(r.x + w, r.y, r.w - w, r.h);
        } else {
            node->first->rect = Rect(r.x, r.y, r.w, h);
            node->second->rect = Rect(r.x, r.y + h, r.w, r.h - h);
        }
        node = node->first.get();
    }
    return nullptr;
}

bool TreePacker::place(Texture* target, const ImageData& image, Rect& destination) {
    if (!_root || image.width < 0 || image.height < 0)
        return false;
    const int pw = target && image.width == target->getWidth() ? 0 : 2;
    const int ph = target && image.height == target->getHeight() ? 0 : 2;
    Node* node = find(_root.get(), image.width + pw, image.height + ph);
    if (!node)
        return false;
    node->occupied = true;
    destination = Rect(node->rect.x, node->rect.y, node->rect.w - pw, node->rect.h - ph);
    if (target)
        target->updateRegion(destination.x, destination.y, image);
    free_rects::unite(_bounds, destination);
    return true;
}

}  // namespace engine
