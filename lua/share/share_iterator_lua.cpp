/*
 * Walks a shared container one element per call. Each push function wraps an iterator object as a
 * Lua callable, whose run asks the container for the next element, pushes the key or number with
 * the value through pushItem, and then moves its mark. At the end it returns no values and leaves
 * the mark where it was.
 */
#include "lua/share/share_iterator_lua.h"

#include <optional>
#include <string>
#include <utility>

#include "lua/kit/lua_kit.h"
#include "lua/share/share_item_lua.h"

namespace lua::share {
namespace {

class ShareMapIterator : public LuaIntf::CppFunctor {
public:
    explicit ShareMapIterator(std::shared_ptr<vek::ShareStructMap> map) : _map(std::move(map)) {}

    int run(lua_State* L) override {
        std::string key;
        vek::ShareStructItem item;
        if (!_map->entryAfter(_last, key, item))
            return 0;
        lua_pushlstring(L, key.data(), key.size());
        pushItem(L, item);
        // Done last: the key has been copied into Lua by now, and a pushItem that throws leaves
        // the walk at the previous key.
        _last = std::move(key);
        return 2;
    }

private:
    std::shared_ptr<vek::ShareStructMap> _map;
    // Empty before the first step; an empty string would not do, as "" is a possible key.
    std::optional<std::string> _last;
};

template <class Sequence>
class ShareSequenceIterator : public LuaIntf::CppFunctor {
public:
    explicit ShareSequenceIterator(std::shared_ptr<Sequence> sequence) : _sequence(std::move(sequence)) {}

    int run(lua_State* L) override {
        const std::optional<vek::ShareStructItem> item = _sequence->get(_next);
        if (!item)
            return 0;
        lua_pushinteger(L, static_cast<lua_Integer>(_next));
        pushItem(L, *item);
        ++_next;
        return 2;
    }

private:
    std::shared_ptr<Sequence> _sequence;
    int64_t _next = 1;
};

using ShareVectorIterator = ShareSequenceIterator<vek::ShareStructVector>;
using ShareQueueIterator = ShareSequenceIterator<vek::ShareStructQueue>;

}  // namespace

void pushMapIterator(lua_State* L, std::shared_ptr<vek::ShareStructMap> map) {
    LuaIntf::CppFunctor::push(L, std::make_unique<ShareMapIterator>(std::move(map)));
}

void pushVectorIterator(lua_State* L, std::shared_ptr<vek::ShareStructVector> vector) {
    LuaIntf::CppFunctor::push(L, std::make_unique<ShareVectorIterator>(std::move(vector)));
}

void pushQueueIterator(lua_State* L, std::shared_ptr<vek::ShareStructQueue> queue) {
    LuaIntf::CppFunctor::push(L, std::make_unique<ShareQueueIterator>(std::move(queue)));
}

}  // namespace lua::share
