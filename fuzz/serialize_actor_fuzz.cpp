// Actor XML on arbitrary bytes: a tree or nothing, never a crash; a tree that
// was read writes out and reads back to the same text (the writer's output is
// a fixed point of reading).
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "engine/scene/actor.h"
#include "engine/scene/actor_creator.h"

namespace {

std::string write(engine::Actor* actor) {
    pugi::xml_document doc;
    engine::serializeActor(actor, doc);
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader's warnings are not what is being tested.
    static const bool quiet = [] {
        std::cout.setstate(std::ios::failbit);
        return true;
    }();
    (void)quiet;

    pugi::xml_document doc;
    if (!doc.load_buffer(data, size))
        return 0;
    engine::creator factory;
    engine::spActor actor = engine::deserializeActor(doc.first_child(), &factory);
    if (!actor)
        return 0;
    engine::deserializeLinks(doc.first_child(), actor.get());
    actor->dump();
    const std::string once = write(actor.get());

    pugi::xml_document again;
    if (!again.load_string(once.c_str()))
        std::abort();
    engine::spActor copy = engine::deserializeActor(again.first_child(), &factory);
    if (!copy || write(copy.get()) != once)
        std::abort();
    return 0;
}
