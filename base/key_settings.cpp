#include "base/key_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/vek_params.h"

namespace base {
namespace {

constexpr const char* kBackOffice = "backoffice_cipher";
constexpr const char* kSlotFiles = "slot_file_key";
constexpr const char* kBoardPackets = "board_packet_key";
constexpr const char* kBoardRam = "board_ram_key";
constexpr const char* kKiosk = "kiosk_cipher";
constexpr const char* kSealedFiles = "sealed_file_key";
// Read by the terminal network's service itself (32 hexadecimal digits).
constexpr const char* kNetLink = "net_link_key";
// Read by the devices service itself (twelve hexadecimal digits), but as secret.
constexpr const char* kRfidCard = "rfid_key";
// Read by the remote configuration's service itself (twelve words), but as secret.
constexpr const char* kRemoteConfig = "remote_config_cipher";
constexpr const char* kNames[] = {kBackOffice, kSlotFiles, kBoardPackets, kBoardRam, kKiosk,
                                  kSealedFiles, kNetLink,    kRfidCard,     kRemoteConfig};

[[noreturn]] void refuse(const char* name, size_t count, unsigned bits) {
    throw std::runtime_error(std::string("setting ") + name + ": " + std::to_string(count) + " hexadecimal words of " +
                             std::to_string(bits) + " bits expected");
}

// The words of the setting, or nothing when it is absent.
std::optional<std::vector<uint32_t>> keyWords(VekParams& store, const char* name, size_t count, unsigned bits) {
    if (!store.has(name))
        return std::nullopt;
    if (store.getType(name) != ParamText)
        refuse(name, count, bits);
    const std::string text = store.getString(name);
    std::vector<uint32_t> words;
    size_t at = 0;
    const auto separator = [](char c) { return c == ',' || std::isspace(static_cast<unsigned char>(c)); };
    while (at < text.size()) {
        if (separator(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !separator(text[end]))
            ++end;
        std::string_view word(text.data() + at, end - at);
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
            word.remove_prefix(2);
        if (word.empty() || word.size() > bits / 4 ||
            !std::all_of(word.begin(), word.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            refuse(name, count, bits);
        words.push_back(static_cast<uint32_t>(std::stoul(std::string(word), nullptr, 16)));
        at = end;
    }
    if (words.size() != count)
        refuse(name, count, bits);
    return words;
}

template <size_t N, class T>
void copyWords(std::array<T, N>& target, const std::vector<uint32_t>& words, size_t from) {
    for (size_t i = 0; i < N; ++i)
        target[i] = static_cast<T>(words[from + i]);
}

}  // namespace

void applyKeySettings(VekParams& store, ParamsSettings& settings) {
    if (auto words = keyWords(store, kBackOffice, 16, 32)) {
        copyWords(settings.backOffice.request, *words, 0);
        copyWords(settings.backOffice.reply, *words, 6);
        settings.backOffice.chainA = (*words)[14];
        settings.backOffice.chainB = (*words)[15];
    }
    if (auto words = keyWords(store, kSlotFiles, 5, 32)) {
        copyWords(settings.slotFiles.key, *words, 0);
        settings.slotFiles.chainConstant = (*words)[4];
    }
    if (auto words = keyWords(store, kBoardPackets, 4, 32))
        copyWords(settings.boardLink.packetRounds, *words, 0);
    if (auto words = keyWords(store, kBoardRam, 4, 16))
        copyWords(settings.boardLink.ramKeyWords, *words, 0);
    if (auto words = keyWords(store, kKiosk, 32, 32))
        settings.kioskCipher.constants = *words;
    if (auto words = keyWords(store, kSealedFiles, 12, 32)) {
        settings.sealedFiles.trailerSeed = (*words)[0];
        settings.sealedFiles.chainWord = (*words)[1];
        copyWords(settings.sealedFiles.rounds, *words, 2);
    }
}

bool isKeySetting(std::string_view name) {
    return std::any_of(std::begin(kNames), std::end(kNames), [name](const char* key) { return name == key; });
}

}  // namespace base
