#pragma once
// The actor tree under a root as a scrollable outline: one page per actor
// with a line (a recorded preview of the actor's own drawing and its dump
// text), an expand box that opens and closes its children, and a holder
// with the pages of the children, indented to the right. The developer
// tools themselves ("debug_actor", "tree_inspector") are left out. A
// snapshot: actors added or removed later are not shown, and the inspected
// actors are not held. Drags scroll it, and so does the mouse wheel, 10
// units a notch. Main thread only.
#include "engine/debug/tree_inspector_preview.h"
#include "engine/scene/actors/button.h"
#include "engine/scene/actors/clip_rect_actor.h"
#include "engine/scene/actors/sliding_actor.h"

namespace engine {

class Resources;
class TreeInspector;
class TreeInspectorPage;

// The rectangle covering the actor and its visible descendants, from
// positions and sizes only (scale, rotation and anchors are ignored),
// relative to the actor.
RectF subtreeRect(const Actor& actor);

class TreeInspectorLine : public Actor {
public:
    // The narrowest a line's text is laid out.
    static constexpr float kTextWidth = 300;

    TreeInspectorLine();
    ~TreeInspectorLine() override = default;

    void setup(TreeInspectorPage* page, Actor* actor);
    TreeInspectorPreview* getPreview() const { return _preview.get(); }

private:
    TreeInspectorPage* _page = nullptr;
    spTreeInspectorPreview _preview;
};

class TreeInspectorPage : public Actor {
public:
    TreeInspectorPage(TreeInspector* inspector, TreeInspectorPage* parentPage);
    ~TreeInspectorPage() override = default;

    void setup(Actor* actor);
    // Lays this page and its open child pages out again; returns the size.
    Vector2 layOut();
    // The expand box's click: opens or closes the children.
    void toggleChildren(Event* event = nullptr);

    TreeInspector* getInspector() const { return _inspector; }
    TreeInspectorLine* getLine() const { return _line.get(); }
    Actor* getHolder() const { return _holder.get(); }
    Button* getExpandBox() const { return _box.get(); }
    bool isOpen() const { return _holder && _holder->getParent() == this; }

private:
    intrusive_ptr<TreeInspectorLine> _line;
    TreeInspector* _inspector;
    TreeInspectorPage* _parentPage;
    spActor _holder;
    spButton _box;
};

class TreeInspector : public ClipRectActor {
public:
    TreeInspector();
    ~TreeInspector() override;

    // Builds the whole outline of `root` at once, in a view of `size`.
    void setup(const Vector2& size, const spActor& root);
    // After a node opened or closed.
    void relayout();

    Resources* getResources() const { return _resources; }
    TreeInspectorPage* getRootPage() const { return _rootPage.get(); }
    SlidingActor* getView() const { return _view.get(); }

    void render(const RenderState& parentState) override;
    void onAdded2Stage(Stage* stage) override;
    void onRemovedFromStage() override;

private:
    void onWheel(Event* event);

    Resources* _resources;
    intrusive_ptr<TreeInspectorPage> _rootPage;
    spSlidingActor _view;
    Stage* _wheelStage = nullptr;
};

using spTreeInspector = intrusive_ptr<TreeInspector>;

}  // namespace engine
