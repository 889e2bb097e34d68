#pragma once
// Which of two sealed stores of one installation holds its last save (an
// update's build run from the staging folder finds the one its earlier
// builds kept under that folder's identity beside the installation's own).
//
// Each save seals a count one above every save the data folder saw, so two
// counted files are ordered by what is in them, whatever the clock or a
// copy did to their times. A count of 0 is no count: older builds seal
// none, and a payload at the size limit is sealed without one (its eight
// more bytes would pass the limit). Where either file has none, the one
// written later holds the last save.
#include <time.h>

#include <cstdint>

namespace script {

struct StoreSave {
    bool there = false;  // a regular file of the store
    uint32_t count = 0;  // its sealed save count; 0: none
    timespec written{};  // its time of last change
};

// True when `a` holds a later save than `b` (false when `a` is missing).
bool laterSave(const StoreSave& a, const StoreSave& b);

}  // namespace script
