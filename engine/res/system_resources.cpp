/*
 * Keeps one process-wide state with the archive, the collection loaded from it and the target of
 * the trace. Loading goes from the embedded bytes through the mounted archive to the collection,
 * and release takes these apart in reverse. The trace works independently of both.
 */
#include "engine/res/system_resources.h"

#include <cstdarg>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/fs/file.h"
#include "engine/render/system_archive.h"
#include "engine/res/resources.h"

namespace engine::system_resources {

namespace {

struct State {
    file::ZipFileSystem archive;
    intrusive_ptr<Resources> resources;
    bool mounted = false;
    // Borrowed: the string belongs to whoever set it and must outlive its use here.
    std::string* trace = nullptr;
};

// Function-local, so the archive exists before any caller and is destroyed
// (closing its archives) at process exit.
State& state() {
    static State instance;
    return instance;
}

}  // namespace

void initialize() {
    State& s = state();
    if (s.resources)
        return;
    log::messageLine("DebugActor::initialize");
    // The prefix and the mount must be in place before the load below, which opens its file by the
    // path "system/res.xml".
    s.archive.setPrefix("system/");
    const std::span<const uint8_t> bytes = systemArchiveBytes();
    s.archive.add(bytes.data(), bytes.size());
    file::mount(&s.archive);
    s.mounted = true;

    s.resources = intrusive_ptr<Resources>(new Resources());
    ResourcesLoadOptions options;
    options.loadAll = true;
    options.useLoadCounter = false;
    options.addShortNames = false;
    options.prebuiltDir = "system";
    s.resources->loadFromXml("system/res.xml", options);
}

void release() {
    State& s = state();
    if (!s.resources)
        return;
    // The collection goes first, while its archive is still mounted, and the archive is emptied
    // only once it is unmounted.
    s.resources.reset();
    if (s.mounted) {
        file::unmount(&s.archive);
        s.mounted = false;
    }
    s.archive.reset();
}

Resources* get() { return state().resources.get(); }

file::ZipFileSystem& archive() { return state().archive; }

void setTraceTarget(std::string* trace) { state().trace = trace; }

void addTrace(const char* format, ...) {
    char buffer[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    std::string* trace = state().trace;
    if (!trace)
        return;
    trace->append(buffer);
    trace->append("\n");
    // The oldest text wins: at 495 characters, a new line "abcdefgh" keeps only "abcde", and later
    // lines vanish until the owner shortens the string.
    if (trace->size() > kMaxTraceLength)
        trace->resize(kMaxTraceLength);
}

}  // namespace engine::system_resources
