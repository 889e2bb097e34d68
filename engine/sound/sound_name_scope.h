#pragma once
// Names the sound file that the sounds made on this thread while it lives
// come from, so that the lines of their decodes (which run later, on the
// decode thread) say which file they are about: " (sound 'sfx/bet.ogg')".
// An empty name adds nothing. Scopes nest.
#include <string>

namespace engine::sound {

class SoundNameScope {
public:
    explicit SoundNameScope(const std::string& name);
    ~SoundNameScope();
    SoundNameScope(const SoundNameScope&) = delete;
    SoundNameScope& operator=(const SoundNameScope&) = delete;

private:
    std::string _outer;
};

// The note of the innermost scope of this thread; empty outside any.
const std::string& soundNameNote();

}  // namespace engine::sound
