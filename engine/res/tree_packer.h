#pragma once
// Places rectangular images into one atlas image by splitting it as a binary
// tree: each placement takes a free node of exactly the needed size, cutting
// larger nodes in two (the request's column or row, and the rest) on the
// way. Every image gets 2 pixels of padding right and below, except along a
// side it fills completely. Offered to tools; the resource loaders pack with
// AtlasPacker.
#include <memory>

#include "engine/core/rect.h"
#include "engine/render/image_data.h"

namespace engine {

class Texture;

class TreePacker {
public:
    TreePacker();
    ~TreePacker();
    TreePacker(const TreePacker&) = delete;
    TreePacker& operator=(const TreePacker&) = delete;

    // A new tree with one free node of the whole atlas.
    void reset(int width, int height);
    // Deletes the tree: nothing can be placed until the next reset.
    void clear();
    // Places the image at a free node's top-left corner and copies its
    // pixels into the target when given (the padding is measured against the
    // target's size; without one the image always gets it). False, with
    // nothing changed, when no free node is large enough.
    bool place(Texture* target, const ImageData& image, Rect& destination);

    // The union of every rectangle placed since the last reset.
    const Rect& usedBounds() const { return _bounds; }

private:
    struct Node;
    Node* find(Node* node, int w, int h);

    std::unique_ptr<Node> _root;
    Rect _bounds;
};

}  // namespace engine
