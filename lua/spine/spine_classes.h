#pragma once
// The binding classes of the table spine and of oxy.SpineActor; each builds
// one Lua class.
#include "lua/world/base_lua_class.h"

namespace lua::spine {

class AtlasClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};
class SkeletonDataClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};
class AnimationClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};
class SkeletonClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};
class AnimationStateDataClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};
class AnimationStateClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};
class TrackEntryClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};
class SpineActorClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::spine
