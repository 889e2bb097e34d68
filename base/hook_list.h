#pragma once
// The process-wide list through which services outside the host take part in
// its life cycle without the host knowing them: each service adds an item and
// fills the hooks it needs; the host runs onInit once after start-up,
// onRelease whenever the script world is released (and at shutdown, last
// item first) and onUpdate once per frame.
//
// No lock: items are added from static initialisers and from the main
// thread, and every run happens on the main thread.
#include <functional>
#include <memory>
#include <vector>

namespace base {

class MainInitItem {
public:
    // Each may stay empty.
    std::function<void()> onInit;
    std::function<void()> onRelease;
    std::function<void()> onUpdate;
};

class MainInitList {
public:
    // The process-wide list, made empty on first use (static initialisers
    // included); it lives until the process exits.
    static std::shared_ptr<MainInitList> instance();

    // Appends a new item with empty hooks; the caller fills them afterwards.
    // Items are never removed.
    std::shared_ptr<MainInitItem> add();

    // onInit / onUpdate of every item in the order of add; onRelease last
    // added first. An item added during a run is first called by the next
    // run. An exception from a hook passes to the caller, ending that run.
    void runInit();
    void runUpdate();
    void runRelease();

    size_t size() const { return _items.size(); }

private:
    using Hook = std::function<void()> MainInitItem::*;
    void runForward(Hook hook);

    std::vector<std::shared_ptr<MainInitItem>> _items;
};

}  // namespace base
