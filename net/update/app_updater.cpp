#include "net/update/app_updater.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "engine/http/http_request_task.h"
#include "net/update/staged_program.h"
#include "net/update/update_crypto.h"

namespace vek {
namespace {

constexpr mode_t kProgramMode = 0755;
constexpr mode_t kListMode = 0644;
// The transfer's state is looked at in these steps; a stop ends the step.
constexpr auto kPollStep = std::chrono::milliseconds(1);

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

std::optional<std::string> AppUpdater::fetch(const std::string& url) {
    engine::intrusive_ptr<engine::HttpRequestTask> task = engine::HttpRequestTask::create();
    // This thread polls the status; the task's end steps run where it ends.
    task->setEventsOnMainThread(false);
    task->setUrl(url);
    if (!task->run())
        return std::nullopt;
    while (task->isBusy()) {
        if (!_stopping.pauseFor(kPollStep)) {
            task->stop();
            return std::nullopt;
        }
    }
    if (task->getStatus() != engine::AsyncTask::status_completed)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    task->swapResponse(bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::string AppUpdater::listPath() const { return _settings.stagingFolder + "/sign.html"; }

std::string AppUpdater::programPath(const SignInfo& info) const { return _settings.stagingFolder + "/" + info.name; }

bool AppUpdater::listHolds(const SignInfo& info) const {
    if (info.system != _settings.platformId || info.systemType != _settings.platformVariant ||
        !isPlainFileName(info.name))
        return false;
    try {
        return rsaVerify(sha256(signedText(info), false), info.signature, true, _settings.publicKey);
    } catch (const std::exception&) {
        return false;  // a signature that is no hexadecimal text
    }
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
        if (splitString(unified, "\n").size() >= 5)
            ::unlink(listPath().c_str());
        return std::nullopt;
    }
    if (!listHolds(*info)) {
        ::unlink(listPath().c_str());
        return std::nullopt;
    }
    return info;
}

bool AppUpdater::verifyFiles(const SignInfo& info, bool deleteOnMismatch) {
    if (info.name.empty() || !isPlainFileName(info.name))
        return false;
    const std::string path = programPath(info);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return false;
    std::string bytes;
    const bool matches = info.size > 0 && status.st_size == info.size && readWholeFile(path, bytes) &&
                         static_cast<int64_t>(bytes.size()) == info.size && sha256(bytes, true) == info.digest;
    if (!matches) {
        if (deleteOnMismatch)
            ::unlink(path.c_str());
        return false;
    }
    return ::chmod(path.c_str(), kProgramMode) == 0;
}

void AppUpdater::checkForUpdate() {
    if (_settings.remoteFolder.empty())
        return;
    const std::string noCache = _settings.noCacheQuery ? _settings.noCacheQuery() : std::string();
    const std::optional<std::string> versionText = fetch(_settings.remoteFolder + "ver.html" + noCache);
    if (!versionText)
        return;
    const std::optional<int32_t> version = parseVersionText(*versionText);
    if (!version || *version <= _settings.programBuild)
        return;

    std::optional<SignInfo> list = readLocalList();
    if (list && list->build < *version) {
        // An older staged build goes before the newer one is fetched.
        ::unlink(listPath().c_str());
        ::unlink(programPath(*list).c_str());
        list.reset();
    }
    if (!list) {
        _ready = false;
        const std::optional<std::string> listText = fetch(_settings.remoteFolder + "sign.html" + noCache);
        if (!listText)
            return;
        list = parseSignList(*listText);
        if (!list || !listHolds(*list) || list->build != *version)
            return;
        // A list that cannot be stored is still used for this check.
        writeFileAtomically(listPath(), *listText, kListMode);
    }
    if (verifyFiles(*list, true)) {
        _ready = true;
        return;
    }
    _ready = false;
    const std::optional<std::string> program = fetch(_settings.remoteFolder + urlPathOf(list->name) + ".1");
    if (!program)
        return;
    // The size is checked here too: a truncated download is never staged.
    if (static_cast<int64_t>(program->size()) != list->size || sha256(*program, true) != list->digest)
        return;
    if (writeFileAtomically(programPath(*list), *program, kProgramMode))
        _ready = true;
}

std::string AppUpdater::findStagedUpdate() {
    const std::optional<SignInfo> list = readLocalList();
    if (!list || list->build <= _settings.programBuild || !verifyFiles(*list, false))
        return std::string();
    return programPath(*list);
}

bool AppUpdater::tryStartUpdate() {
    const std::optional<SignInfo> list = readLocalList();
    if (!list || list->build <= _settings.programBuild)
        return false;
    std::vector<std::string> arguments{"."};
    if (!_settings.waitUpdate)
        arguments.push_back(_settings.argumentText);
    return startVerifiedProgram(programPath(*list), list->size, list->digest, kProgramMode, arguments,
                                _settings.waitUpdate);
}

}  // namespace vek
