#pragma once
// The process-wide holder of the current compiled bundle: the scripts every
// script world reads first, the resource items with their lookups by name,
// the cache file names of the items, and the loader that fetches them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/murmur_hash.h"
#include "bundle/compiled_bundle.h"
#include "bundle/res_collector_prop.h"
#include "engine/core/log.h"

namespace bundle {

class ResAsyncLoader;

class ResCollector {
public:
    // The one collector (constructed on first use, lives until exit).
    static ResCollector& instance();

    ResCollector(const ResCollector&) = delete;
    ResCollector& operator=(const ResCollector&) = delete;

    // The loader's folders below the writable folder: the bundle's copy and
    // the flat cache's files in kDataFolder, the other cache files in
    // kDataFolder + "/" + kCacheFolder.
    static constexpr const char* kDataFolder = "data";
    static constexpr const char* kCacheFolder = ".cache/";

    static bool isEnabled() { return true; }
    const std::string& getDataDir() const { return dataFolder; }
    // Entry 0 of the store's base locations ("/" appended when asked); also
    // refreshes localMode. Empty when there is no parameter store. The
    // working folder while the world is one of a configuration read there.
    std::string getBaseLocation(bool withSlash);
    bool isLocalMode();
    // The next worlds are of a configuration read from the working folder
    // (the message page): their bundle and its items are read there too,
    // whatever the base location, so that the page runs with its server
    // away, when its bundle is there (else the bundle and its items come as
    // any other's, and one line says from where). Set at every switch.
    void setWorldFromWorkingFolder(bool fromWorkingFolder) { _worldFromWorkingFolder = fromWorkingFolder; }
    bool worldFromWorkingFolder() const { return _worldFromWorkingFolder; }
    bool isFlatCache() const;
    std::string getMainScriptName() const;
    std::string getMainScriptSrvName() const;

    // The caller holds scriptMutex. False when no bundle is held or it lacks the script.
    bool findScript(const std::string& path, std::string* text) const;
    void noteScriptRead() {}
    void debugHook(const std::vector<std::string>& names) {}

    // Lookups of the current bundle; a miss logs "resource '<name>' not found"
    // and throws bundle::MissingResource of the same text.
    std::shared_ptr<CompiledResInfoItem> findImage(const std::string& name, const ResCollectorProp& options) const;
    std::shared_ptr<CompiledResInfoItem> findAtlas(const std::string& name) const;
    std::shared_ptr<CompiledResInfoItem> findMask(const std::string& name) const;
    std::shared_ptr<CompiledResInfoItem> findFont(const std::string& name) const;
    std::shared_ptr<CompiledResInfoItem> findBinary(const std::string& name) const;
    std::shared_ptr<CompiledResInfoItem> findSound(const std::string& name, const std::string& extension) const;
    std::shared_ptr<CompiledResInfoItem> findVekFont(const std::string& name) const;
    // Whether the current bundle lists an item of this full name; never logs.
    bool holds(std::string_view fullName) const;

    // "<16 hex digits of nameHash>.1", behind ".cache/" until the flat-cache flag is set.
    std::string getCacheFileName(const CompiledResInfoItem& item) const;
    // Checks and deciphers a cache file's bytes in place: 1 accepted, -1
    // rejected. A damaged zlib stream is a rejection, never an exception.
    static int verifyCachedFile(const CompiledResInfoItem& item, std::vector<uint8_t>& bytes);
    // Keeps a downloaded bundle that passed its check as the data folder's
    // copy at `path` (making `folder` first), whole and flushed, so that the
    // next start finds this copy or the one before, never a torn one. False,
    // with a warning, when it could not be written.
    static bool keepDownloadedCopy(const std::string& folder, const std::string& path,
                                   const std::vector<uint8_t>& bytes);
    // Reads an item's content file again from where the loader fetches it
    // (the base location in local mode, the data folder otherwise) and checks
    // it: true with the plain content in `plain`; false, and `plain` empty,
    // when it cannot be read (reported under `policy`) or fails its check
    // (logged), so that a damaged file counts as a missing one.
    bool readCachedFile(const CompiledResInfoItem& item, std::vector<uint8_t>& plain, engine::ErrorPolicy policy);

    // The current bundle (null when none). Only the main thread replaces it,
    // and it does so under scriptMutex, which script readers on other threads hold.
    // A new bundle (or none) also ends the scripts kept by release.
    std::shared_ptr<CompiledScripts> bundle() const;
    void setBundle(std::shared_ptr<CompiledScripts> bundle);
    // Breaks the item cycles and drops the bundle, scripts and all.
    void releaseBundle();
    // The release of the script world, which the host calls whenever it
    // destroys it: stops every loader (waiting for its threads), breaks the
    // item cycles and drops the bundle, but keeps its scripts readable until
    // the next bundle is installed or a load ends without one. Script
    // threads outlive the world and read their scripts whenever they need
    // them, also while the host builds its next world.
    void release();
    // Drops the scripts kept by release (a load that installs no bundle).
    void forgetReleasedScripts();

    // Installs the compiled bundle named `name` (script_bundle_loading.cpp);
    // `onLoaded` runs exactly once.
    void loadScripts(const std::string& name, std::function<void()> onLoaded);
    void emsLoadScripts(const std::string& name);
    // One try at the bundle: the first (tries 0) takes the saved copy in the
    // data folder when it decodes, every try downloads it from the base
    // location otherwise, and a failed download tries again (five in all).
    void loadScriptsAttempt(const std::string& name, int tries);
    // Ends a download of the bundle whose server has sent nothing yet, as a
    // failed load with `cause`: its try is stopped, the warning raised and
    // the load's completion run, so that the screen need not wait for every
    // try's time-out. False (and nothing changes) when no download is under
    // way, or its server has begun to answer. Main thread.
    bool endSilentScriptsDownload(const std::string& cause);

    // Set by the first loadScripts and never cleared: cache names are flat from then on.
    void setFlatCache() { _flatCache = true; }

    // Makes the collector the script source of new script worlds.
    void installScriptSource();

    std::mutex& scriptMutex() { return _scriptMutex; }

    // Fields of the main thread.
    std::shared_ptr<ResAsyncLoader> loader;
    int8_t markBlockId = 0;
    int32_t framesPerSecond = 0;
    const std::string dataFolder = kDataFolder;
    std::function<void()> onScriptsLoaded;

    // The loaders that were replaced or reset while their threads still run.
    std::vector<std::shared_ptr<ResAsyncLoader>> retiredLoaders;

private:
    ResCollector() = default;
    std::shared_ptr<CompiledResInfoItem> find(std::string_view fullName) const;
    void installPlain(const std::vector<uint8_t>& plain);
    void breakItemCycles();

    mutable std::mutex _scriptMutex;
    std::shared_ptr<CompiledScripts> _compiled;
    // The scripts of the bundle of the world released last; read while no
    // bundle is held.
    std::shared_ptr<const base::HashedNameTable> _releasedScripts;
    std::atomic<bool> _localMode{false};
    std::atomic<bool> _worldFromWorkingFolder{false};
    // The bundle of such a world was not there: the line of its load says
    // where it came from instead. Main thread only.
    bool _tellBundleSource = false;
    // Ends the download under way (a stop of its try), given the cause;
    // empty while none is. Main thread only.
    std::function<bool(const std::string& cause)> _endScriptsDownload;
    std::atomic<bool> _flatCache{false};
};

// The loader's own logging: one line to the engine log.
void logPrint(const std::string& text);
// The resource bindings' logging: the format with its one "%s" filled by
// `text`, as one line. A format that cannot be filled throws
// std::runtime_error("Error during formatting.").
void logPrintf(const char* format, const std::string& text);

// The leading hexadecimal digits of a bundle name as its 64-bit key; false
// when there is none or the value does not fit 64 bits.
bool bundleKeyFromName(std::string_view name, uint64_t& key);

}  // namespace bundle
