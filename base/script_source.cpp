/*
 * Holds one script source for the whole process behind a mutex, made on first demand, and supplies
 * the default file reading that a source may override.
 */
#include "base/script_source.h"

#include "engine/fs/file.h"

namespace base {
namespace {

struct CurrentSource {
    std::mutex mutex;
    std::shared_ptr<ScriptSource> source;
};

CurrentSource& currentSource() {
    static CurrentSource current;
    return current;
}

}  // namespace

bool ScriptSource::readFile(const std::string& name, std::string& bytes) {
    engine::file::ByteBuffer buffer;
    // On failure `bytes` keeps what it held.
    if (!engine::file::readFile(name, buffer, engine::Silent))
        return false;
    bytes.assign(buffer.begin(), buffer.end());
    return true;
}

bool FileScriptSource::findScript(const std::string&, std::string&) { return false; }

std::shared_ptr<ScriptSource> ScriptSource::current() {
    CurrentSource& current = currentSource();
    // Worlds of script threads are made on their own threads.
    std::lock_guard<std::mutex> lock(current.mutex);
    if (!current.source)
        current.source = std::make_shared<FileScriptSource>();
    // The caller shares ownership, so a source replaced by setCurrent lives on until its last
    // holder lets go.
    return current.source;
}

void ScriptSource::setCurrent(std::shared_ptr<ScriptSource> source) {
    CurrentSource& current = currentSource();
    std::lock_guard<std::mutex> lock(current.mutex);
    // May destroy the old source under the lock: its destructor must not call current or
    // setCurrent.
    current.source = std::move(source);
}

}  // namespace base
