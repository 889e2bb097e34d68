#include "base/hook_list.h"

namespace base {

std::shared_ptr<MainInitList> MainInitList::instance() {
    // Function-local, so that services adding their items from static
    // initialisers of other files find it made, whatever the order.
    static const std::shared_ptr<MainInitList> list = std::make_shared<MainInitList>();
    return list;
}

std::shared_ptr<MainInitItem> MainInitList::add() {
    auto item = std::make_shared<MainInitItem>();
    _items.push_back(item);
    return item;
}

void MainInitList::runForward(Hook hook) {
    // Only the items present when the run starts: a hook that adds an item
    // may grow the vector, so it is walked by index and bounded first, and
    // each item is held while its hook runs.
    const size_t count = _items.size();
    for (size_t i = 0; i < count; ++i) {
        const std::shared_ptr<MainInitItem> item = _items[i];
        if ((*item).*hook)
            ((*item).*hook)();
    }
}

void MainInitList::runInit() { runForward(&MainInitItem::onInit); }

void MainInitList::runUpdate() { runForward(&MainInitItem::onUpdate); }

void MainInitList::runRelease() {
    const size_t count = _items.size();
    for (size_t i = count; i-- > 0;) {
        const std::shared_ptr<MainInitItem> item = _items[i];
        if (item->onRelease)
            item->onRelease();
    }
}

}  // namespace base
