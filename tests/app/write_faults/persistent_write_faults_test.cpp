// Every file the terminal keeps in its data folder, saved and loaded through
// its real writer while one system call of the save (or of the load) fails,
// once at each point, with each error of a failing disk. A save's caller must
// be told what the next start finds: told saved, the new content; told
// refused, the old; told nothing certain, an error state that stops further
// changes. A load that could not read the file says so, and the file is not
// written over before the caller decides. No temporary file stays behind.
//
// The calls are counted in the kernel (tests/support/file_faults), so a call
// added to a writer later is failed in its turn without being listed here.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "board/memory/error_states.h"
#include "board/memory/memory_witness.h"
#include "board/memory/x_memory.h"
#include "base/params_settings.h"
#include "bundle/cache_writer.h"
#include "bundle/res_collector.h"
#include "data/flat/storage_item.h"
#include "engine/fs/data_folder_guard.h"
#include "engine/fs/file.h"
#include "engine/fs/replaced_file.h"
#include "engine/fs/temporary_files.h"
#include "engine/imgui/imgui_settings_files.h"
#include "engine/render/program_binary_cache.h"
#include "net/update/staged_program.h"
#include "script/cookie_store.h"
#include "tests/app/write_faults/temporary_data_folder.h"
#include "tests/support/file_faults/file_call_faults.h"
#include "tests/support/imgui_first_frame.h"

namespace {

namespace fs = std::filesystem;
using test_support::FileCall;
using test_support::FileCallFaults;
using write_faults::DataFolder;

// What the caller of a save was told.
enum class Told { Saved, Refused, Unsure };

// What a fresh load (the next start) finds: the old content, the new, an
// error state, or anything else (a mixture, a loss), described.
const std::string kOld = "old", kNew = "new", kErrorState = "error state";

std::string readAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Runs code with one of its file calls failed.
using UnderFaults = std::function<void(const std::function<void()>&)>;

// A writer of the data folder, as its caller uses it.
struct Writer {
    const char* name;
    // Leaves the old content in the folder (no fault).
    std::function<void(const DataFolder&)> prepare;
    // Makes the caller's objects (no fault) and returns its save of the new
    // content; the objects go when the save is dropped (an orderly stop).
    std::function<std::function<Told()>(const DataFolder&)> open;
    // What the next start finds.
    std::function<std::string(const DataFolder&)> found;
    // A start whose load meets the faults, then the caller's next change and
    // save as it goes on. "" when sound, else what went wrong.
    std::function<std::string(const DataFolder&, const UnderFaults&)> loadThenGoOn;
};

// A case is named by its writer.
void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

// --- the accounting memory: a booking is its save ---------------------------

std::string savesOf(const DataFolder& data) { return data.path() + "saves/"; }

std::string creditFound(const DataFolder& data) {
    board::XMemory memory;
    memory.openStorage(savesOf(data), base::defaultSlotFileParams());
    if (memory.hasMemoryError())
        return kErrorState;
    const uint32_t credit = memory.getCredit();
    return credit == 10 ? kOld : credit == 15 ? kNew : "credit " + std::to_string(credit);
}

Writer accountingImage() {
    return {
        "accounting image",
        [](const DataFolder& data) {
            board::XMemory memory;
            memory.openStorage(savesOf(data), base::defaultSlotFileParams());
            memory.incCredit(10, board::TCreditFrom::CoinA);
        },
        [](const DataFolder& data) -> std::function<Told()> {
            auto memory = std::make_shared<board::XMemory>();
            memory->openStorage(savesOf(data), base::defaultSlotFileParams());
            return [memory] {
                if (memory->incCredit(5, board::TCreditFrom::CoinA))
                    return Told::Saved;
                return memory->hasMemoryError() ? Told::Unsure : Told::Refused;
            };
        },
        creditFound,
        [](const DataFolder& data, const UnderFaults& underFaults) -> std::string {
            const std::string before = readAll(savesOf(data) + "accounting.img");
            board::XMemory memory;
            bool started = true;
            underFaults([&] {
                try {
                    memory.openStorage(savesOf(data), base::defaultSlotFileParams());
                } catch (const std::exception&) {
                    started = false;  // told at the start
                }
            });
            if (!started)
                return readAll(savesOf(data) + "accounting.img") == before ? "" : "the image changed at a failed start";
            // The file is whole: a call that failed is the disk's fault, and
            // the attendant is not to be sent to replace a good file.
            if (memory.hasMemoryError() && memory.memoryError().code == board::kErrorImageChecksum)
                return "a read the disk failed is labelled damage (\"" + memory.memoryError().text + "\")";
            if (memory.incCredit(5, board::TCreditFrom::CoinA))
                return creditFound(data) == kNew ? "" : "a booking was taken over a memory that was not read";
            // The start may have saved what it read (its power-up record).
            if (readAll(savesOf(data) + "accounting.img") == before || creditFound(data) == kOld)
                return "";
            return "the image that could not be read was written over";
        },
    };
}

// --- the witness outside the data folder that a memory was kept ---------------

// Beside the data folder in the real terminal; here below the watched folder,
// so that its calls are failed in their turn.
std::string witnessOf(const DataFolder& data) { return data.path() + "state/quva/accounting.witness"; }

// What the next start finds after a first start that booked 5: nothing kept
// (a first start again), the booking with a witness that names its image,
// or, for an image missing where a witness names one, the error state.
std::string firstStartFound(const DataFolder& data) {
    const std::string image = savesOf(data) + "accounting.img";
    const board::MemoryWitness::Says says = board::MemoryWitness(witnessOf(data)).read(image).says;
    if (!fs::exists(image))
        return says == board::MemoryWitness::Says::Nothing ? kOld : kErrorState;
    board::XMemory memory;
    memory.openStorage(savesOf(data), base::defaultSlotFileParams());
    if (memory.hasMemoryError())
        return kErrorState;
    const uint32_t credit = memory.getCredit();
    if (credit == 0)
        return kOld;
    if (credit != 5)
        return "credit " + std::to_string(credit);
    return says == board::MemoryWitness::Says::Here ? kNew : "the booking stored with no witness of its image";
}

Writer accountingWitness() {
    return {
        "accounting memory witness",
        [](const DataFolder&) {},  // a new cabinet
        [](const DataFolder& data) -> std::function<Told()> {
            auto memory = std::make_shared<board::XMemory>();
            return [memory, saves = savesOf(data), witness = witnessOf(data)] {
                try {
                    memory->openStorage(saves, base::defaultSlotFileParams(), false, witness);
                } catch (const std::exception&) {
                    return Told::Refused;  // the saves folder could not be made
                }
                if (memory->incCredit(5, board::TCreditFrom::CoinA))
                    return Told::Saved;
                return memory->hasMemoryError() ? Told::Unsure : Told::Refused;
            };
        },
        firstStartFound,
        [](const DataFolder& data, const UnderFaults& underFaults) -> std::string {
            // A first start whose witness cannot be read is not taken for one.
            board::XMemory memory;
            bool started = true;
            underFaults([&] {
                try {
                    memory.openStorage(savesOf(data), base::defaultSlotFileParams(), false, witnessOf(data));
                } catch (const std::exception&) {
                    started = false;
                }
            });
            if (!started)
                return "";
            if (!memory.isInitialised())
                return memory.hasMemoryError() ? "" : "a start neither taken nor in its error state";
            if (!memory.incCredit(5, board::TCreditFrom::CoinA))
                return memory.hasMemoryError() ? "" : "a booking refused with no word";
            return firstStartFound(data) == kNew ? "" : "a booking taken that the next start does not find";
        },
    };
}

// --- the game data: a change of slot puts the outgoing slot in its file -------

std::string slotsFound(const DataFolder& data) {
    board::XMemory memory;
    memory.openStorage(savesOf(data), base::defaultSlotFileParams());
    if (memory.hasMemoryError())
        return kErrorState;
    // The current slot first: asking for another makes it current.
    const std::string two = memory.getGameData(2), one = memory.getGameData(1);
    if (one != "slot one")
        return "slot one holding \"" + one + "\"";
    return two.empty() ? kOld : two == "slot two" ? kNew : "slot two holding \"" + two + "\"";
}

Writer gameDataSlots() {
    return {
        "game-data slots",
        [](const DataFolder& data) {
            board::XMemory memory;
            memory.openStorage(savesOf(data), base::defaultSlotFileParams());
            memory.setGameData(1, "slot one");
        },
        [](const DataFolder& data) -> std::function<Told()> {
            auto memory = std::make_shared<board::XMemory>();
            memory->openStorage(savesOf(data), base::defaultSlotFileParams());
            return [memory] {
                try {
                    memory->setGameData(2, "slot two");
                    return Told::Saved;
                } catch (const std::runtime_error&) {
                    return memory->hasMemoryError() ? Told::Unsure : Told::Refused;
                }
            };
        },
        slotsFound,
        nullptr,  // its load is the accounting image's and the slot files' at the start, as above
    };
}

// --- a flat-memory image and a side file of it -------------------------------

const std::string kImageName = "figures.img";

std::string imageBytes(flat_memory::StorageItem& item) {
    flat_memory::ImageLock hold(item);
    const auto bytes = item.span(0, item.size());
    return {bytes.begin(), bytes.end()};
}

void setImageBytes(flat_memory::StorageItem& item, const std::string& text) {
    flat_memory::ImageLock hold(item);
    item.growTo(text.size());
    const auto bytes = item.span(0, item.size());
    std::copy(text.begin(), text.end(), bytes.begin());
}

std::string imageFound(const DataFolder&) {
    flat_memory::StorageItem item(kImageName);
    setImageBytes(item, std::string(8, '\0'));
    item.load();
    const std::string bytes = imageBytes(item);
    return bytes == "old-load" ? kOld : bytes == "new-load" ? kNew : "the bytes \"" + bytes + "\"";
}

Writer flatImage() {
    return {
        "flat-memory image",
        [](const DataFolder&) {
            flat_memory::StorageItem item(kImageName);
            setImageBytes(item, "old-load");
            item.save();
        },
        [](const DataFolder&) -> std::function<Told()> {
            auto item = std::make_shared<flat_memory::StorageItem>(kImageName);
            setImageBytes(*item, "new-load");
            return [item] { return item->save().ok ? Told::Saved : Told::Refused; };
        },
        imageFound,
        [](const DataFolder& data, const UnderFaults& underFaults) -> std::string {
            const std::string path = data.path() + kImageName;
            const std::string before = readAll(path);
            flat_memory::StorageItem item(kImageName);
            setImageBytes(item, std::string(8, '\0'));
            flat_memory::LoadResult told;
            underFaults([&] { told = item.load(); });
            const bool loaded = imageBytes(item) == "old-load";
            if (!loaded && told.ok)
                return "the load said nothing of the file it could not read";
            // The script goes on: a figure changes, and it saves.
            {
                flat_memory::ImageLock hold(item);
                item.span(7, 8)[0] ^= 1;
            }
            item.save();
            if (!loaded && readAll(path) != before)
                return "the image that could not be read was written over";
            return "";
        },
    };
}

const uint32_t kSideKey = 0x5eed;

std::string sideFound(const DataFolder&) {
    flat_memory::StorageItem item(kImageName);
    const std::string text = item.loadFile("notes", kSideKey);
    return text == "old notes" ? kOld : text == "new notes" ? kNew : "the text \"" + text + "\"";
}

void prepareSideFile(const DataFolder&) { flat_memory::StorageItem(kImageName).saveFile("notes", "old notes", kSideKey); }

Writer flatSideFile() {
    return {
        "flat-memory side file",
        prepareSideFile,
        [](const DataFolder&) -> std::function<Told()> {
            auto item = std::make_shared<flat_memory::StorageItem>(kImageName);
            return [item] { return item->saveFile("notes", "new notes", kSideKey).ok ? Told::Saved : Told::Refused; };
        },
        sideFound,
        [](const DataFolder&, const UnderFaults& underFaults) -> std::string {
            flat_memory::StorageItem item(kImageName);
            flat_memory::LoadedText loaded;
            underFaults([&] { loaded = item.readFile("notes", kSideKey); });
            if (loaded.ok && loaded.text != "old notes")
                return "the load gave \"" + loaded.text + "\" without saying it could not read the file";
            return "";
        },
    };
}

// An empty text deletes the side file: "no text" is then the new content.
Writer flatSideFileDeleted() {
    return {
        "flat-memory side file deleted",
        prepareSideFile,
        [](const DataFolder&) -> std::function<Told()> {
            auto item = std::make_shared<flat_memory::StorageItem>(kImageName);
            return [item] { return item->saveFile("notes", "", kSideKey).ok ? Told::Saved : Told::Refused; };
        },
        [](const DataFolder& data) {
            const std::string found = sideFound(data);
            return found == "the text \"\"" ? kNew : found;
        },
        nullptr,  // its load is the side file's
    };
}

// --- the scripts' cookie ------------------------------------------------------

std::string cookieFound(const DataFolder&) {
    const std::optional<std::string> payload = script::VekCookie().read();
    if (!payload)
        return "a failed read";
    return *payload == "old payload" ? kOld : *payload == "new payload" ? kNew : "the payload \"" + *payload + "\"";
}

Writer cookie() {
    return {
        "cookie",
        [](const DataFolder&) { script::VekCookie().save("old payload"); },
        [](const DataFolder&) -> std::function<Told()> {
            auto store = std::make_shared<script::VekCookie>();
            return [store] { return store->save("new payload") ? Told::Saved : Told::Refused; };
        },
        cookieFound,
        [](const DataFolder&, const UnderFaults& underFaults) -> std::string {
            script::VekCookie store;
            std::optional<std::string> payload;
            underFaults([&] { payload = store.read(); });
            if (payload && *payload != "old payload")
                return "the load gave \"" + *payload + "\" without saying it could not read the file";
            return "";
        },
    };
}

// --- a staged update ----------------------------------------------------------

std::string stagedPath(const DataFolder& data) { return data.path() + "update/program"; }

std::string stagedFound(const DataFolder& data) {
    std::string bytes;
    if (!vek::readWholeFile(stagedPath(data), bytes))
        return "no staged program";
    return bytes == "old program" ? kOld : bytes == "new program" ? kNew : "the bytes \"" + bytes + "\"";
}

Writer stagedUpdate() {
    return {
        "staged update",
        [](const DataFolder& data) { vek::writeFileAtomically(stagedPath(data), "old program", 0700); },
        [](const DataFolder& data) -> std::function<Told()> {
            return [path = stagedPath(data)] {
                return vek::writeFileAtomically(path, "new program", 0700) ? Told::Saved : Told::Refused;
            };
        },
        stagedFound,
        [](const DataFolder& data, const UnderFaults& underFaults) -> std::string {
            std::string bytes;
            bool read = false;
            underFaults([&] { read = vek::readWholeFile(stagedPath(data), bytes); });
            return read && bytes != "old program" ? "the read gave \"" + bytes + "\" as the whole file" : "";
        },
    };
}

// The downloaded program, written as it arrives and renamed into place.
Writer streamedUpdate() {
    Writer writer = stagedUpdate();
    writer.name = "staged update written as it arrives";
    writer.open = [](const DataFolder& data) -> std::function<Told()> {
        return [folder = data.path() + "update/"] {
            engine::file::StreamedReplacement file(folder, "program", 0700);
            const bool written = file.open(nullptr) && file.append("new ", nullptr) && file.append("program", nullptr);
            return written && engine::file::inPlace(file.commit(nullptr)) ? Told::Saved : Told::Refused;
        };
    };
    return writer;
}

// --- the service screen's window settings, which the library writes itself ----

std::string settingsPath(const DataFolder& data) { return data.path() + engine::imgui::kSettingsFile; }

std::string settingsFound(const DataFolder& data) {
    const std::string text = readAll(settingsPath(data));
    if (text.find("Pos=30,40") != std::string::npos)
        return kOld;
    if (text.find("Pos=70,80") != std::string::npos)
        return kNew;
    return "the settings \"" + text + "\"";
}

// A context after its first frame with the window "w" (placed when `place`
// is given); the window's place after that frame.
ImVec2 firstFrame(const ImVec2* place) {
    test_support::startFirstFrame();
    if (place)
        ImGui::SetNextWindowPos(*place, ImGuiCond_Always);
    ImGui::Begin("w");
    const ImVec2 at = ImGui::GetWindowPos();
    ImGui::End();
    ImGui::EndFrame();
    return at;
}

Writer windowSettings() {
    // The library saves the settings as the context ends; it tells nobody.
    return {
        "window settings",
        [](const DataFolder& data) { std::ofstream(settingsPath(data)) << "[Window][w]\nPos=30,40\nSize=100,80\n"; },
        [](const DataFolder&) -> std::function<Told()> {
            const ImVec2 place(70, 80);
            firstFrame(&place);
            return [] {
                ImGui::DestroyContext();
                return Told::Unsure;
            };
        },
        settingsFound,
        [](const DataFolder& data, const UnderFaults& underFaults) -> std::string {
            const std::string before = readAll(settingsPath(data));
            ImVec2 at;
            underFaults([&] { at = firstFrame(nullptr); });
            ImGui::DestroyContext();
            if ((at.x != 30 || at.y != 40) && readAll(settingsPath(data)) != before)
                return "the settings that could not be read were written over";
            return "";
        },
    };
}

// --- the loader's cache: its caller is told nothing, so either content may stay

std::string cacheFound(const DataFolder&) {
    engine::file::ByteBuffer bytes;
    if (!engine::file::readFile("cache/entry.bin", bytes, engine::Silent))
        return "no cache file";
    const std::string text(bytes.begin(), bytes.end());
    return text == "old bytes" ? kOld : text == "new bytes" ? kNew : "the bytes \"" + text + "\"";
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

Writer resourceCache() {
    return {
        "resource cache",
        [](const DataFolder& data) {
            fs::create_directories(data.path() + "cache");
            bundle::ThreadFileWrite writer;
            writer.add("cache/entry.bin", bytesOf("old bytes"));
        },
        [](const DataFolder&) -> std::function<Told()> {
            return [] {
                bundle::ThreadFileWrite writer;
                writer.add("cache/entry.bin", bytesOf("new bytes"));
                writer.flush();
                return Told::Unsure;
            };
        },
        cacheFound,
        nullptr,  // a cache that cannot be read is fetched again and written over, as it should be
    };
}

// --- a shader cache file: the driver's binary kept for the next start --------

const std::string kShaderKey = "driver|vertex source|fragment source";

std::string shaderFound(const DataFolder&) {
    engine::file::ByteBuffer bytes;
    if (!engine::file::readFile(engine::ProgramBinaryCache::fileName(kShaderKey), bytes, engine::Silent))
        return "no shader cache file";
    uint32_t format = 0;
    std::vector<uint8_t> binary;
    if (!engine::ProgramBinaryCache::decode({bytes.begin(), bytes.end()}, kShaderKey, format, binary))
        return "a damaged shader cache file of " + std::to_string(bytes.size()) + " bytes";
    const std::string text(binary.begin(), binary.end());
    return text == "old binary" ? kOld : text == "new binary" ? kNew : "the binary \"" + text + "\"";
}

Writer shaderCache() {
    return {
        "shader cache",
        [](const DataFolder&) { engine::ProgramBinaryCache::keep(kShaderKey, 7, bytesOf("old binary")); },
        [](const DataFolder&) -> std::function<Told()> {
            return [] {
                return engine::ProgramBinaryCache::keep(kShaderKey, 7, bytesOf("new binary")) ? Told::Saved
                                                                                              : Told::Refused;
            };
        },
        shaderFound,
        nullptr,  // a file that does not decode is named, deleted and compiled again
    };
}

// --- the copy of a bundle downloaded from a server ---------------------------

const std::string kBundleCopy = "data/scripts.bin";

std::string bundleCopyFound(const DataFolder&) {
    engine::file::ByteBuffer bytes;
    if (!engine::file::readFile(kBundleCopy, bytes, engine::Silent))
        return "no bundle copy";
    const std::string text(bytes.begin(), bytes.end());
    return text == "old bundle" ? kOld : text == "new bundle" ? kNew : "the bytes \"" + text + "\"";
}

Writer downloadedBundleCopy() {
    return {
        "downloaded bundle copy",
        [](const DataFolder&) { bundle::ResCollector::keepDownloadedCopy("data", kBundleCopy, bytesOf("old bundle")); },
        [](const DataFolder&) -> std::function<Told()> {
            return [] {
                return bundle::ResCollector::keepDownloadedCopy("data", kBundleCopy, bytesOf("new bundle"))
                           ? Told::Saved
                           : Told::Refused;
            };
        },
        bundleCopyFound,
        nullptr,  // a copy that fails its check at the start is fetched again
    };
}

// --- the checks -----------------------------------------------------------------

const char* toldText(Told told) {
    switch (told) {
    case Told::Saved: return "saved";
    case Told::Refused: return "refused";
    case Told::Unsure: return "unsure";
    }
    return "?";
}

// "" when what the next start finds agrees with what the caller was told.
std::string disagreement(Told told, const std::string& found) {
    const bool agrees = told == Told::Saved     ? found == kNew
                        : told == Told::Refused ? found == kOld
                                                : found == kOld || found == kNew || found == kErrorState;
    return agrees ? "" : std::string("told ") + toldText(told) + ", the next start finds " + found;
}

std::string errorName(int error) { return ::strerrorname_np(error); }

// What is left at the data folder's path once its disk has gone from there
// (moved aside, or unmounted lazily while its daemon goes on).
enum class LeftAtThePath {
    Nothing,
    AnEmptyFolder,            // the mount point beneath the disk
    ACopyFromBeforeTheSave,   // a copy taken before the save made its temporary
    ACopyWithTheTemporary,    // a copy taken while the save waited in its rename
};

const char* leftText(LeftAtThePath left) {
    switch (left) {
    case LeftAtThePath::Nothing: return "nothing";
    case LeftAtThePath::AnEmptyFolder: return "an empty folder";
    case LeftAtThePath::ACopyFromBeforeTheSave: return "a copy from before the save";
    case LeftAtThePath::ACopyWithTheTemporary: return "a copy with the temporary";
    }
    return "?";
}

// The data folder's disk, taken from its path and put back there (for the
// next start, which finds its disk again).
class DiskAway {
public:
    explicit DiskAway(const DataFolder& data)
        : _path(data.path().substr(0, data.path().size() - 1)), _aside(_path.string() + ".disk") {}
    ~DiskAway() {
        if (_away)
            comeBack();
    }
    void leave(LeftAtThePath left) {
        fs::rename(_path, _aside);
        _away = true;
        if (left == LeftAtThePath::Nothing)
            return;
        fs::create_directory(_path);
        if (left == LeftAtThePath::AnEmptyFolder)
            return;
        for (const auto& entry : fs::recursive_directory_iterator(_aside)) {
            const fs::path copy = _path / fs::relative(entry.path(), _aside);
            if (entry.is_directory())
                fs::create_directories(copy);
            else if (left == LeftAtThePath::ACopyWithTheTemporary ||
                     !engine::file::isTemporaryName(entry.path().filename().string()))
                fs::copy_file(entry.path(), copy);
        }
    }
    void comeBack() {
        fs::remove_all(_path);
        fs::rename(_aside, _path);
        _away = false;
    }
    bool away() const { return _away; }

private:
    fs::path _path, _aside;
    bool _away = false;
};

class PersistentWriteFaults : public testing::TestWithParam<Writer> {
protected:
    // As in the terminal, every writer asks whether the data folder is still
    // the disk it was at the start.
    void SetUp() override {
        VEK_SKIP_WITHOUT_FILE_FAULTS();
        engine::file::watchDataFolder(data.path());
    }
    void TearDown() override { engine::file::watchDataFolder(""); }

    // One failed call's case, added to `problems` when it goes wrong.
    void note(const std::string& what, const std::string& problem) {
        if (!problem.empty())
            problems.push_back(what + ": " + problem);
    }
    void noteTemporaries(const std::string& what) {
        for (const std::string& left : data.temporaries())
            problems.push_back(what + ": left the temporary file " + left);
    }

    DataFolder data;
    FileCallFaults faults{data.path()};
    std::vector<std::string> problems;
};

TEST_P(PersistentWriteFaults, EveryFailedCallOfASaveLeavesWhatTheCallerWasTold) {
    const Writer& writer = GetParam();
    data.clear();
    writer.prepare(data);
    ASSERT_EQ(writer.found(data), kOld) << "the old content was not kept";
    std::function<Told()> save = writer.open(data);
    Told told = Told::Refused;
    const std::vector<FileCall> calls = faults.run([&] { told = save(); });
    save = nullptr;
    ASSERT_FALSE(calls.empty()) << "the save made no file call under the data folder";
    ASSERT_NE(told, Told::Refused);
    EXPECT_EQ(test_support::unflushedReplacements(calls), std::vector<std::string>{});
    ASSERT_EQ(writer.found(data), kNew);

    // One save with the call `at` failed, checked as the process is killed
    // right after the call returned, then as it stops in order.
    auto saveWithFault = [&](const std::string& what, size_t at, int error, test_support::Fault fault) {
        data.clear();
        writer.prepare(data);
        save = writer.open(data);
        told = Told::Refused;
        faults.run([&] { told = save(); }, static_cast<int>(at), error, fault);
        note(what + " (then killed)", disagreement(told, writer.found(data)));
        save = nullptr;
        note(what + " (then stopped)", disagreement(told, writer.found(data)));
        noteTemporaries(what);
    };
    // The same with the data folder taken from its path while the call `at`
    // waits (and `error` for it, when not 0); killed or stopped away from its
    // disk, the terminal then starts on it again.
    auto saveWithDiskAway = [&](const std::string& what, size_t at, LeftAtThePath left, int error,
                                test_support::Fault fault) {
        data.clear();
        writer.prepare(data);
        save = writer.open(data);
        told = Told::Refused;
        DiskAway disk(data);
        faults.holdCall(static_cast<int>(at), [&] { disk.leave(left); });
        faults.run([&] { told = save(); }, error == 0 ? -1 : static_cast<int>(at), error, fault);
        faults.holdCall(-1, nullptr);
        if (!disk.away()) {
            note(what, "the save did not come to the call");
            return;
        }
        disk.comeBack();
        note(what + " (then killed)", disagreement(told, writer.found(data)));
        disk.leave(left);
        save = nullptr;
        disk.comeBack();
        note(what + " (then stopped)", disagreement(told, writer.found(data)));
        const fs::path renamed = calls[at].target;
        for (const std::string& left : data.temporaries())
            if (fs::path(left).parent_path() != renamed.parent_path() ||
                !engine::file::isTemporaryNameOf(fs::path(left).filename().string(), renamed.filename().string()))
                problems.push_back(what + ": left the temporary file " + left);
    };
    for (size_t at = 0; at < calls.size(); ++at) {
        for (const int error : test_support::diskErrors())
            saveWithFault(calls[at].describe() + " failing with " + errorName(error), at, error,
                          test_support::Fault::Instead);
        // A failing disk may carry out a rename and still answer with an
        // error: the file then holds the new content, whatever the reply.
        if (calls[at].call.rfind("rename", 0) != 0)
            continue;
        for (const int error : {EIO, ECONNABORTED})
            saveWithFault(calls[at].describe() + " taking place, then failing with " + errorName(error), at, error,
                          test_support::Fault::AfterTheCall);
        // A rename that did not find its source renamed nothing.
        saveWithFault(calls[at].describe() + " failing with ENOENT", at, ENOENT, test_support::Fault::Instead);
        // The disk goes while the rename waits: the rename at the path finds
        // no temporary, or renames a copy's, and whatever the disk answers
        // (nothing more, or an error as a disk whose daemon went does) the
        // next start on the disk finds the old content. (A copy's rename
        // that reports success is not told from one made on the disk just
        // before it left: such a save is told kept.) What the disk keeps of
        // the save, its temporary, is a crash's leftover that the start clears.
        for (const LeftAtThePath left : {LeftAtThePath::Nothing, LeftAtThePath::AnEmptyFolder,
                                         LeftAtThePath::ACopyFromBeforeTheSave, LeftAtThePath::ACopyWithTheTemporary}) {
            const std::string what =
                calls[at].describe() + " after the data folder left its path (" + leftText(left) + " there)";
            if (left != LeftAtThePath::ACopyWithTheTemporary)
                saveWithDiskAway(what, at, left, 0, test_support::Fault::Instead);
            for (const int error : {EIO, ECONNABORTED})
                saveWithDiskAway(what + ", made there as it can be, then failing with " + errorName(error), at, left,
                                 error, test_support::Fault::AfterTheCall);
        }
    }
    EXPECT_TRUE(problems.empty()) << writer.name << ", a save of " << calls.size() << " calls:\n  "
                                  << testing::PrintToString(problems);
}

// The writers whose files are read back: the rest (the game-data slots,
// read with the image; the side file's removal; the resource cache, fetched
// again and written over whenever it cannot be read) have no load of their own.
class PersistentLoadFaults : public PersistentWriteFaults {};

TEST_P(PersistentLoadFaults, EveryFailedCallOfALoadIsToldAndTheFileKept) {
    const Writer& writer = GetParam();
    data.clear();
    writer.prepare(data);
    std::vector<FileCall> calls;
    ASSERT_EQ(writer.loadThenGoOn(data, [&](const std::function<void()>& load) { calls = faults.run(load); }), "");
    ASSERT_FALSE(calls.empty()) << "the load made no file call under the data folder";

    for (size_t at = 0; at < calls.size(); ++at) {
        for (const int error : test_support::diskErrors()) {
            const std::string what = calls[at].describe() + " failing with " + errorName(error);
            data.clear();
            writer.prepare(data);
            note(what, writer.loadThenGoOn(data, [&](const std::function<void()>& load) {
                faults.run(load, static_cast<int>(at), error);
            }));
            noteTemporaries(what);
        }
    }
    EXPECT_TRUE(problems.empty()) << writer.name << ", a load of " << calls.size() << " calls:\n  "
                                  << testing::PrintToString(problems);
}

// The writer's name as a case name: its letters and digits.
std::string caseName(const testing::TestParamInfo<Writer>& info) {
    std::string name;
    for (const char c : std::string(info.param.name))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

std::vector<Writer> allWriters() {
    return {accountingImage(), accountingWitness(), gameDataSlots(), flatImage(),    flatSideFile(),
            flatSideFileDeleted(), cookie(),         stagedUpdate(),  streamedUpdate(), windowSettings(), resourceCache(),
            shaderCache(),      downloadedBundleCopy()};
}

std::vector<Writer> writersWithALoad() {
    std::vector<Writer> writers;
    for (Writer& writer : allWriters())
        if (writer.loadThenGoOn)
            writers.push_back(std::move(writer));
    return writers;
}

INSTANTIATE_TEST_SUITE_P(DataFolderWriters, PersistentWriteFaults, testing::ValuesIn(allWriters()), caseName);
INSTANTIATE_TEST_SUITE_P(DataFolderWriters, PersistentLoadFaults, testing::ValuesIn(writersWithALoad()), caseName);

}  // namespace
