#pragma once
// Where a script world's reader takes its scripts from: the compiled script
// bundle of the resource collector when one is loaded, else files of the
// engine's file system. The collector implements this interface; until it
// is plugged in (ScriptSource::setCurrent) every world reads plain files.
#include <memory>
#include <mutex>
#include <string>

namespace base {

class ScriptSource {
public:
    // The source that new script worlds read from: a FileScriptSource until
    // another one is set. Setting null goes back to a FileScriptSource.
    static std::shared_ptr<ScriptSource> current();
    static void setCurrent(std::shared_ptr<ScriptSource> source);

    virtual ~ScriptSource() = default;

    // The text of the script `path` ("/"-absolute) from the current compiled
    // bundle; false when no bundle is loaded or it has no such script.
    virtual bool findScript(const std::string& path, std::string& text) = 0;
    // True once a bundle is loaded: scripts then come from the bundle only,
    // never from files.
    virtual bool isFlatCache() = 0;
    // Told after a script was read from a file.
    virtual void noteScriptRead() {}
    // Held by every script reader for its whole read, and by the source's own
    // loading, so that a bundle is never swapped under a reader.
    virtual std::mutex& scriptMutex() = 0;
    // The bytes of the file `name` (relative, without the leading "/"); false
    // when it cannot be read. Nothing is logged: a missing script is an
    // ordinary answer for require. The default reads the engine's mounted
    // file systems.
    virtual bool readFile(const std::string& name, std::string& bytes);
};

// No bundle: every script is a file of the engine's file systems.
class FileScriptSource : public ScriptSource {
public:
    bool findScript(const std::string& path, std::string& text) override;
    bool isFlatCache() override { return false; }
    std::mutex& scriptMutex() override { return _mutex; }

private:
    std::mutex _mutex;
};

}  // namespace base
