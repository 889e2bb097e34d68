/*
 * Keeps the current compiled bundle and answers lookups of its scripts and resource items by full
 * name, which the item lookups build from a name and a suffix. Script worlds come in through a
 * small adapter that forwards to the one collector and shares its mutex. A bundle enters through
 * setBundle and leaves through setBundle or release; both swap the pointers under that mutex and
 * let the old data die after it is unlocked. Reading an item's cache file first settles whether
 * the base location is local, then loads the bytes, checks their size and decodes them.
 */
#include "bundle/res_collector.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "base/cached_data.h"
#include "base/murmur_hash.h"
#include "base/script_source.h"
#include "base/vek_params.h"
#include "bundle/named_bundles.h"
#include "bundle/res_async_loader.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/fs/file.h"

namespace bundle {

namespace {

// How script worlds reach the collector's bundle.
class CollectorScriptSource : public base::ScriptSource {
public:
    bool findScript(const std::string& path, std::string& text) override {
        return ResCollector::instance().findScript(path, &text);
    }
    bool isFlatCache() override { return ResCollector::instance().isFlatCache(); }
    void noteScriptRead() override { ResCollector::instance().noteScriptRead(); }
    // The reader locks this around findScript, which takes no lock itself: std::mutex is not
    // recursive, so locking again inside would be undefined. It is the mutex under which setBundle
    // and release swap the scripts.
    std::mutex& scriptMutex() override { return ResCollector::instance().scriptMutex(); }
};

}  // namespace

ResCollector& ResCollector::instance() {
    static ResCollector collector;
    return collector;
}

void logPrint(const std::string& text) { engine::log::messageLine(text); }

// Formats twice: the first pass, with no buffer, returns the length, and the second fills a string
// of that size.
void logPrintf(const char* format, const std::string& text) {
    const int length = std::snprintf(nullptr, 0, format, text.c_str());
    if (length < 0)
        throw std::runtime_error("Error during formatting.");
    // One more than the length, for the terminating null that snprintf writes; the resize below
    // takes it off again.
    std::string line(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, text.c_str());
    line.resize(static_cast<size_t>(length));
    engine::log::messageLine(line);
}

// Reads digits up to the first character that is not one: "1f.x" gives 1, then 1 * 16 + 15 = 31,
// and stops at the dot. On false `key` keeps its old value.
bool bundleKeyFromName(std::string_view name, uint64_t& key) {
    uint64_t value = 0;
    size_t digits = 0;
    for (const char c : name) {
        const int digit = engine::hexDigitValue(c);
        if (digit < 0)
            break;
        // A set bit among the top four would be lost by the next shift. Sixteen digits fit; a
        // seventeenth is refused unless the first was 0, so leading zeros do no harm.
        if (value >> 60)
            return false;
        value = (value << 4) | static_cast<uint64_t>(digit);
        ++digits;
    }
    if (digits == 0)
        return false;
    key = value;
    return true;
}

// Without a store it returns before touching _localMode, which keeps its last value.
std::string ResCollector::getBaseLocation(bool withSlash) {
    const std::shared_ptr<base::VekParams> store = base::VekParams::current();
    if (!store)
        return std::string();
    if (_worldFromWorkingFolder) {
        _localMode = true;
        return withSlash ? "./" : ".";
    }
    // The store writes through a plain bool pointer, which an atomic cannot give, hence the copy
    // in and out.
    bool local = _localMode;
    std::string location = store->getHiddenLocation(withSlash, &local, 0);
    _localMode = local;
    return location;
}

bool ResCollector::isLocalMode() {
    // Called for its side effect: the flag is brought up to date before it is returned.
    getBaseLocation(true);
    return _localMode;
}

bool ResCollector::isFlatCache() const { return _flatCache; }

std::string ResCollector::getMainScriptName() const { return _compiled ? _compiled->mainScript : std::string(); }

std::string ResCollector::getMainScriptSrvName() const { return _compiled ? _compiled->mainScriptSrv : std::string(); }

// While a bundle is held it alone answers: a script it lacks is a miss, even if the released
// scripts have one of that path.
bool ResCollector::findScript(const std::string& path, std::string* text) const {
    if (_compiled)
        return base::hashTableFindString(_compiled->scripts, path, text) != 0;
    return _releasedScripts && base::hashTableFindString(*_releasedScripts, path, text) != 0;
}

std::shared_ptr<CompiledResInfoItem> ResCollector::find(std::string_view fullName) const {
    return CompiledScripts::findRes(_compiled.get(), fullName);
}

bool ResCollector::holds(std::string_view fullName) const {
    // Looks in the item table directly instead of through find, so that asking about an absent
    // name stays silent.
    return _compiled && _compiled->items.count(compiledNameKey(fullName)) != 0;
}

std::shared_ptr<CompiledResInfoItem> ResCollector::findImage(const std::string& name, const ResCollectorProp& options) const {
    // The options are part of the full name: "a.png" with default options is looked up as
    // "a.png?1010?1?0?", so the same picture under other options is another item.
    std::shared_ptr<CompiledResInfoItem> item = find(name + options.key());
    // The first name it is asked for by names it in the loader's lines.
    if (item->shownName.empty())
        item->shownName = name;
    return item;
}
namespace {

// The first name an item is asked for by names it in the loader's lines
// and in the errors of those who ask for it later.
std::shared_ptr<CompiledResInfoItem> shownAs(std::shared_ptr<CompiledResInfoItem> item, const std::string& name) {
    if (item && item->shownName.empty())
        item->shownName = name;
    return item;
}

}  // namespace

std::shared_ptr<CompiledResInfoItem> ResCollector::findAtlas(const std::string& name) const {
    return shownAs(find(name + ".atlas"), name + ".atlas");
}
std::shared_ptr<CompiledResInfoItem> ResCollector::findMask(const std::string& name) const {
    return shownAs(find(name + ".mask"), name + ".mask");
}
std::shared_ptr<CompiledResInfoItem> ResCollector::findFont(const std::string& name) const {
    return shownAs(find(name), name);
}
std::shared_ptr<CompiledResInfoItem> ResCollector::findBinary(const std::string& name) const {
    return shownAs(find(name), name);
}
std::shared_ptr<CompiledResInfoItem> ResCollector::findSound(const std::string& name, const std::string& extension) const {
    // The extension is appended as it stands, so it has to bring its own dot.
    return shownAs(find(name + extension), name + extension);
}
// Leaves shownName untouched, unlike the lookups above.
std::shared_ptr<CompiledResInfoItem> ResCollector::findVekFont(const std::string& name) const { return find(name); }

std::string ResCollector::getCacheFileName(const CompiledResInfoItem& item) const {
    return (_flatCache ? std::string() : std::string(kCacheFolder)) + itemCopyName(item.nameHash);
}

// Any result of the decoder but 1 becomes -1, so callers need to compare with 1 alone. The bytes
// are decoded in place; the stored form is gone afterwards.
int ResCollector::verifyCachedFile(const CompiledResInfoItem& item, std::vector<uint8_t>& bytes) {
    try {
        return base::decodeCachedData(bytes, item.nameHash) == 1 ? 1 : -1;
    } catch (const std::exception& e) {
        // A damaged stream is bad content like any other: the caller fetches
        // the file again instead of losing its thread.
        logPrint(std::string("error: ") + e.what());
        return -1;
    }
}

bool ResCollector::readCachedFile(const CompiledResInfoItem& item, std::vector<uint8_t>& plain,
                                  engine::ErrorPolicy policy) {
    plain.clear();
    const std::string name = getCacheFileName(item);
    // isLocalMode runs first and refreshes the flag. The base location already ends in its slash,
    // while the data folder needs one added.
    const std::string path = isLocalMode() ? getBaseLocation(true) + name : dataFolder + "/" + name;
    engine::file::ByteBuffer read;
    if (!engine::file::readFile(path, read, policy))
        return false;
    std::vector<uint8_t> bytes(read.begin(), read.end());
    // The size is compared before decoding, since it is that of the stored file and decoding works
    // on the same buffer. An empty file is refused even where the item's size is 0.
    if (bytes.size() != item.size || bytes.empty() || verifyCachedFile(item, bytes) != 1) {
        engine::log::error("resource file '" + path + "' is damaged");
        return false;
    }
    // Reached after every check has passed, so `plain` stays empty on each failure.
    plain.swap(bytes);
    return true;
}

std::shared_ptr<CompiledScripts> ResCollector::bundle() const { return _compiled; }

void ResCollector::setBundle(std::shared_ptr<CompiledScripts> bundle) {
    std::shared_ptr<CompiledScripts> old;
    std::shared_ptr<const base::HashedNameTable> released;
    {
        std::lock_guard<std::mutex> lock(_scriptMutex);
        old = std::move(_compiled);
        released = std::move(_releasedScripts);
        _compiled = std::move(bundle);
    }
    // The old bundle's scripts are freed outside the lock.
}

void ResCollector::installPlain(const std::vector<uint8_t>& plain) {
    auto fresh = std::make_shared<CompiledScripts>();
    // Read into a fresh object before the swap: if reading throws, the current bundle stays
    // installed.
    fresh->read(plain);
    setBundle(std::move(fresh));
}

// Items hold one another through their dependencies, and a cycle of shared pointers would never be
// freed. Must run while _compiled still points to the bundle, as the items are reached through it.
void ResCollector::breakItemCycles() {
    if (!_compiled)
        return;
    for (auto& [key, item] : _compiled->items)
        item->dependencies.clear();
    _compiled->items.clear();
}

void ResCollector::releaseBundle() {
    breakItemCycles();
    setBundle(nullptr);
}

// The loaders stop first, because their threads work on the items whose links are cleared next.
void ResCollector::release() {
    ResAsyncLoader::releaseAll();
    breakItemCycles();
    std::shared_ptr<CompiledScripts> old;
    std::shared_ptr<const base::HashedNameTable> replaced;
    {
        std::lock_guard<std::mutex> lock(_scriptMutex);
        old = std::move(_compiled);
        // With no bundle held, as on a second release in a row, the scripts kept earlier stay
        // readable.
        if (old) {
            replaced = std::move(_releasedScripts);
            // Moves the script table out of the old bundle, so the rest of the bundle can go while
            // the scripts live on.
            _releasedScripts = std::make_shared<const base::HashedNameTable>(std::move(old->scripts));
        }
    }
    // What is dropped is freed outside the lock.
}

void ResCollector::forgetReleasedScripts() {
    // Declared before the lock on purpose: locals are destroyed in reverse order, so the mutex is
    // unlocked before the table is freed.
    std::shared_ptr<const base::HashedNameTable> released;
    std::lock_guard<std::mutex> lock(_scriptMutex);
    released = std::move(_releasedScripts);
}

void ResCollector::installScriptSource() {
    static const std::shared_ptr<base::ScriptSource> source = std::make_shared<CollectorScriptSource>();
    // The source is made once, so a repeated call finds itself installed and changes nothing.
    if (base::ScriptSource::current() != source)
        base::ScriptSource::setCurrent(source);
}

}  // namespace bundle
