#include "net/update/app_updater.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/config_download.h"
#include "base/logging.h"
#include "engine/fs/data_folder_hold.h"
#include "engine/fs/replaced_file.h"
#include "engine/http/transfer_failure_cause.h"
#include "net/update/staged_program.h"
#include "net/update/update_crypto.h"
#include "script/crypto.h"
#include "script/private_file.h"

namespace vek {
namespace {

constexpr mode_t kProgramMode = 0755;
constexpr mode_t kListMode = 0644;
// The transfer's state is looked at in these steps; a stop ends the step.
constexpr auto kPollStep = std::chrono::milliseconds(1);
// "ver.html" and "sign.html" are a few lines; a longer answer is no such file.
constexpr size_t kMaxTextBytes = 64 * 1024;

// The characters of a URL path that stay as they are; every other byte of a
// file name is percent-encoded.
bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string urlPathOf(const std::string& name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (isUnreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace

AppUpdater::AppUpdater(Settings settings) : _settings(std::move(settings)) {}

AppUpdater::~AppUpdater() {
    requestStop();
    if (_worker.joinable())
        _worker.join();
}

void AppUpdater::start() {
    if (_worker.joinable())
        return;
    _worker = std::thread([this] { run(); });
}

void AppUpdater::requestStop() { _stopping.set(); }

void AppUpdater::run() {
    pthread_setname_np(pthread_self(), "updater");
    while (!_stopping.isSet()) {
        try {
            checkForUpdate();
        } catch (const std::exception&) {
            // The next check comes after the pause.
        }
        _stopping.pauseFor(std::chrono::milliseconds(std::max(_settings.checkPeriodMs, int32_t(0))));
    }
}

AppUpdater::TransferEnd AppUpdater::transfer(const std::string& url, uint64_t maxBodyBytes,
                                             engine::HttpRequestTask::BodySink sink, std::string& failure) {
    TransferEnd end;
    engine::intrusive_ptr<engine::HttpRequestTask> task = engine::HttpRequestTask::create();
    // This thread polls the status; the task's end steps run where it ends.
    task->setEventsOnMainThread(false);
    task->setUrl(url);
    task->setHttpsOnly(!_settings.allowPlainHttp);
    // An error page is no file of the update folder: its bytes are never taken.
    task->setSuccessBodyOnly(true);
    task->setMaxBodyBytes(maxBodyBytes);
    const bool kept = !sink;
    task->setBodySink(std::move(sink));
    if (!task->run()) {
        failure = "the request could not be started";
        return end;
    }
    while (task->isBusy()) {
        if (!_stopping.pauseFor(kPollStep)) {
            task->stop();
            failure = "the updater stops";
            return end;
        }
    }
    if (task->getStatus() == engine::AsyncTask::status_completed) {
        end.done = true;
        if (kept) {
            std::vector<uint8_t> bytes;
            task->swapResponse(bytes);
            end.body.assign(bytes.begin(), bytes.end());
        }
        return end;
    }
    end.tooLarge = task->getTransferResult() == engine::HttpRequestTask::kBodyTooLarge;
    // The reason in an operator's words, the transfer library's in brackets.
    failure = base::httpRxErrorLine(task->getTransferResult(), task->getHttpStatus(), base::urlForLog(url),
                                    engine::transferFailureCause(task->getTransferResult(), task->getHttpStatus(),
                                                                 task->getTransferError()));
    return end;
}

std::optional<std::string> AppUpdater::fetchText(const std::string& url, std::string& failure) {
    TransferEnd end = transfer(url, kMaxTextBytes, {}, failure);
    if (end.tooLarge) {
        failure = base::urlForLog(url) + " is larger than " + std::to_string(kMaxTextBytes) + " bytes";
        return std::nullopt;
    }
    if (!end.done)
        return std::nullopt;
    return std::move(end.body);
}

std::string AppUpdater::stagingRefusal(bool say) {
    std::string folder = _settings.stagingFolder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    std::string refusal = engine::file::dataFolderHoldRefusal(folder);
    if (say && !refusal.empty() && !_refusalSaid.exchange(true))
        LOG_WARN << "update: no update is checked for, staged or started here: " << refusal;
    return refusal;
}

std::string AppUpdater::remoteRefusal() {
    if (base::isCodeUrlAllowed(_settings.remoteFolder, _settings.allowPlainHttp))
        return std::string();
    std::string refusal = base::plainHttpRefusal("builds");
    if (_remoteRefusalSaid)
        return refusal;
    _remoteRefusalSaid = true;
    LOG_ERROR << "update: no update is checked for at " << base::urlForLog(_settings.remoteFolder) << ": " << refusal;
    return refusal;
}

std::string AppUpdater::listPath() const { return _settings.stagingFolder + "/sign.html"; }

std::string AppUpdater::programPath(const SignInfo& info) const { return _settings.stagingFolder + "/" + info.name; }

std::string AppUpdater::listRefusal(const SignInfo& info) const {
    if (info.system != _settings.platformId || info.systemType != _settings.platformVariant)
        return "the list is for platform " + std::to_string(info.system) + " variant " +
               std::to_string(info.systemType) + ", this terminal is " + std::to_string(_settings.platformId) +
               " variant " + std::to_string(_settings.platformVariant);
    if (!isPlainFileName(info.name))
        return "the list names no plain file name";
    if (_settings.publicKey.empty())
        return "the update key cannot be read";
    try {
        if (!rsaVerify(sha256(signedText(info), false), info.signature, true, _settings.publicKey))
            return "the list's signature does not hold";
    } catch (const std::exception&) {
        return "the list's signature is no hexadecimal text";
    }
    return std::string();
}

std::optional<SignInfo> AppUpdater::readLocalList() {
    std::string text;
    if (!readWholeFile(listPath(), text))
        return std::nullopt;
    std::string unified = text;
    const std::optional<SignInfo> info = parseSignList(text);
    if (!info) {
        // Too few lines keeps the file (it may be half a hand-made list);
        // numbers that do not convert are a list that never holds.
        for (char& c : unified)
            if (c == '\r')
                c = '\n';
        if (splitString(unified, "\n").size() >= 5) {
            LOG_WARN << "update: the staged list " << listPath() << " is deleted: it does not read";
            ::unlink(listPath().c_str());
        }
        return std::nullopt;
    }
    if (const std::string refusal = listRefusal(*info); !refusal.empty()) {
        LOG_WARN << "update: the staged list of build " << info->build << " is deleted: " << refusal;
        ::unlink(listPath().c_str());
        return std::nullopt;
    }
    return info;
}

bool AppUpdater::verifyFiles(const SignInfo& info) {
    if (info.name.empty() || !isPlainFileName(info.name))
        return false;
    const std::string path = programPath(info);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return false;
    int64_t size = -1;
    const bool matches = info.size > 0 && status.st_size == info.size && fileDigest(path, size) == info.digest &&
                         size == info.size;
    if (!matches)
        return false;
    return ::chmod(path.c_str(), kProgramMode) == 0;
}

void AppUpdater::checkForUpdate() {
    if (_settings.remoteFolder.empty() || !remoteRefusal().empty() || !stagingRefusal(true).empty())
        return;
    const std::string noCache = _settings.noCacheQuery ? _settings.noCacheQuery() : std::string();
    std::string failure;
    const std::optional<std::string> versionText = fetchText(_settings.remoteFolder + "ver.html" + noCache, failure);
    if (!versionText) {
        LOG_WARN << "update: no build number: " << failure;
        return;
    }
    const std::optional<int32_t> version = parseVersionText(*versionText);
    if (!version) {
        // A proxy's page or a file gone wrong: said once, and again when it changes.
        const std::string problem =
            versionText->find_first_not_of(" \t\r\n\v\f") == std::string::npos
                ? std::string("an empty answer")
                : "it starts with '" + base::quotedAnswerStart(*versionText) + "'";
        if (std::exchange(_versionProblemSaid, problem) != problem)
            LOG_WARN << "update: no build number: ver.html at " << base::urlForLog(_settings.remoteFolder)
                     << " is not a build number: " << problem;
        return;
    }
    _versionProblemSaid.clear();
    if (*version <= _settings.programBuild)
        return;

    // A staged build that checks out stays, and can be started, until a
    // newer one is staged whole: an announcement that is refused, cut off or
    // never comes takes nothing away (anyone who can serve the update folder
    // could otherwise send the terminal back to an older build).
    std::optional<SignInfo> staged = readLocalList();
    if (staged && !verifyFiles(*staged)) {
        // A list whose program is gone or changed goes: the two are staged
        // together or not at all.
        removeStaged(*staged, "its program is missing or not the listed one");
        staged.reset();
    }
    _ready = staged && staged->build > _settings.programBuild;
    if (staged && staged->build >= *version)
        return;
    if (_announced != *version) {
        _announced = *version;
        LOG_INFO << "update: build " << *version << " found at " << base::urlForLog(_settings.remoteFolder);
    }
    const std::optional<std::string> listText = fetchText(_settings.remoteFolder + "sign.html" + noCache, failure);
    if (!listText) {
        LOG_WARN << "update: build " << *version << " not downloaded: " << failure;
        return;
    }
    const std::optional<SignInfo> list = parseSignList(*listText);
    std::string refusal = !list ? "the list does not read" : listRefusal(*list);
    if (refusal.empty() && list->build != *version)
        refusal = "the list is for build " + std::to_string(list->build);
    if (refusal.empty() && list->size <= 0)
        refusal = "the list gives no size";
    if (!refusal.empty()) {
        LOG_WARN << "update: build " << *version << " refused: " << refusal
                 << (staged ? "; the staged build " + std::to_string(staged->build) + " stays" : std::string());
        return;
    }
    stage(*list, *listText, staged);
}

void AppUpdater::removeStaged(const SignInfo& list, const std::string& why) {
    LOG_WARN << "update: the staged build " << list.build << " is deleted: " << why;
    ::unlink(listPath().c_str());
    if (isPlainFileName(list.name))
        ::unlink(programPath(list).c_str());
}

void AppUpdater::stage(const SignInfo& list, const std::string& listText, const std::optional<SignInfo>& replaced) {
    const std::string build = std::to_string(list.build);
    std::string error;
    if (!script::private_file::ensureFolder(_settings.stagingFolder + "/", 0755, &error)) {
        LOG_ERROR << "update: build " << build << " not staged: " << error;
        return;
    }
    // The program goes to a temporary file beside its place as it arrives,
    // its digest taken on the way; nothing past the listed size is taken.
    struct Program {
        Program(const std::string& folder, const std::string& name)
            : file(folder, name, kProgramMode) {}
        std::mutex mutex;
        engine::file::StreamedReplacement file;
        crypto::Sha256Stream digest;
        int64_t received = 0;
        bool ended = false;  // the transfer is over: later bytes are refused
        std::string writeError;
    };
    std::shared_ptr<Program> program;
    try {
        program = std::make_shared<Program>(_settings.stagingFolder + "/", list.name);
    } catch (const std::exception& e) {
        LOG_ERROR << "update: build " << build << " not staged: " << e.what();
        return;
    }
    if (!program->file.open(&error)) {
        LOG_ERROR << "update: build " << build << " not staged: " << error;
        return;
    }
    const int64_t listed = list.size;
    std::string failure;
    // The bound is the listed size (one byte for a list of none, since 0
    // sets no bound): a larger program is not read on.
    const TransferEnd end = transfer(_settings.remoteFolder + urlPathOf(list.name) + ".1",
                                     static_cast<uint64_t>(std::max<int64_t>(listed, 1)),
                                     [program](std::string_view bytes) {
                                         std::lock_guard lock(program->mutex);
                                         if (program->ended)
                                             return false;
                                         program->received += static_cast<int64_t>(bytes.size());
                                         return program->digest.add(bytes) &&
                                                program->file.append(bytes, &program->writeError);
                                     },
                                     failure);
    const bool done = end.done;
    std::lock_guard lock(program->mutex);
    program->ended = true;
    // What went wrong, in the words of its kind: a check that fails, a disk
    // that takes no more, a transfer that failed.
    const char* kind = " not downloaded: ";
    if (end.tooLarge) {
        kind = " refused: ";
        failure = "the program is larger than the listed " + std::to_string(listed) + " bytes";
    } else if (!program->writeError.empty()) {
        kind = " not staged: ";
        failure = program->writeError;
    } else if (done && program->received != listed) {
        kind = " refused: ";
        failure = "the program has " + std::to_string(program->received) + " bytes, not the listed " +
                  std::to_string(listed);
    } else if (done && program->digest.finish(true).value_or(std::string()) != list.digest) {
        kind = " refused: ";
        failure = "the program's SHA-256 is not the listed one";
    }
    if (!failure.empty()) {
        program->file.drop();
        LOG_WARN << "update: build " << build << kind << failure;
        return;
    }
    LOG_INFO << "update: build " << build << " downloaded (" << listed << " bytes)";
    if (!engine::file::inPlace(program->file.commit(&error))) {
        LOG_ERROR << "update: build " << build << " not staged: " << error;
        return;
    }
    if (!writeFileAtomically(listPath(), listText, kListMode)) {
        // Without its list the program is no staged build: it goes.
        ::unlink(programPath(list).c_str());
        LOG_ERROR << "update: build " << build << " not staged: can't write " << listPath();
        return;
    }
    _ready = true;
    LOG_INFO << "update: build " << build << " staged in " << _settings.stagingFolder;
    // The build it replaces: its list is replaced, its program, unless the
    // new one took its name, goes.
    if (replaced && replaced->name != list.name && isPlainFileName(replaced->name)) {
        LOG_INFO << "update: the staged build " << replaced->build << " is deleted: build " << build
                 << " is staged in its place";
        ::unlink(programPath(*replaced).c_str());
    }
}

std::string AppUpdater::findStagedUpdate() {
    if (!stagingRefusal(false).empty())
        return std::string();
    const std::optional<SignInfo> list = readLocalList();
    if (!list || list->build <= _settings.programBuild || !verifyFiles(*list))
        return std::string();
    return programPath(*list);
}

bool AppUpdater::tryStartUpdate() {
    // One start per process: a script that asks again (every few frames)
    // starts no second copy, unless the one it started has died waiting.
    if (_started && !_started->process().endedStatus())
        return true;
    if (!stagingRefusal(false).empty())
        return false;
    const std::optional<SignInfo> list = readLocalList();
    if (!list || list->build <= _settings.programBuild)
        return false;
    std::vector<std::string> arguments{"."};
    if (!_settings.waitUpdate)
        arguments.push_back(_settings.argumentText);
    // Who follows whom is the hand-over's rule: with `waitUpdate`, as a
    // followed build, or under a supervisor.
    const bool followed = engine::process::followsItsUpdate(_settings.waitUpdate);
    const int32_t build = list->build;
    // On the watch's thread, as the new build ends while it waits.
    const auto endedWaiting = [build](pid_t pid, int status) {
        LOG_WARN << "update: build " << build << " (pid " << pid
                 << "), which waited for this process to let go of the terminal, " << engine::process::endOf(status)
                 << "; this process keeps the terminal and ends with its own exit code (255 in place of 0)";
    };
    std::string why;
    std::unique_ptr<engine::process::NewBuild> process = startVerifiedProgram(
        programPath(*list), list->size, list->digest, kProgramMode, arguments, followed, build, endedWaiting,
        &why);
    if (!process) {
        LOG_ERROR << "update: build " << build << " not started: " << why;
        return false;
    }
    const pid_t pid = process->pid();
    _started = std::make_shared<StartedBuild>(build, std::move(process));
    LOG_INFO << "update: build " << build << " started from " << programPath(*list) << " (pid " << pid
             << "): it waits for this process to let go of the terminal";
    return true;
}

}  // namespace vek
