#pragma once
// The poll and answer factories of one long-poll code. Each message family
// lists its codes as these; the command table takes them all.
#include <cstdint>

#include "sas/codec/sas_data.h"

namespace sas {

struct command_classes_t {
    uint8_t code;
    message_factory_t poll;
    message_factory_t response;
};

template <class P, class R>
command_classes_t classes(uint8_t code) {
    return {code, &create<P>, &create<R>};
}

}  // namespace sas
