/*
 * Keeps one note per thread, which a scope sets and puts back at its end, innermost first.
 */
#include "engine/sound/sound_name_scope.h"

namespace engine::sound {
namespace {

thread_local std::string currentNote;

}  // namespace

SoundNameScope::SoundNameScope(const std::string& name) : _outer(currentNote) {
    // An empty name leaves the outer scope's note showing.
    if (!name.empty())
        currentNote = " (sound '" + name + "')";
}

SoundNameScope::~SoundNameScope() { currentNote = _outer; }

const std::string& soundNameNote() { return currentNote; }

}  // namespace engine::sound
