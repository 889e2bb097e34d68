/*
 * Reads key material from text parameters of the store and writes it over the matching fields of a
 * ParamsSettings. One table ties each setting's name and form to the function that places its
 * words. The parser checks a setting's whole text before that function runs, so a malformed
 * setting throws with its own fields untouched. The name test searches the same table, so a new
 * row serves both.
 */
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

using Words = std::vector<uint32_t>;

// The target array's length decides how many words are taken, so from + N must stay within the
// words: the index is not checked.
template <size_t N, class T>
void copyWords(std::array<T, N>& target, const Words& words, size_t from) {
    for (size_t i = 0; i < N; ++i)
        target[i] = static_cast<T>(words[from + i]);
}

// Every key setting: its name, its form (so many words of so many bits) and
// where its words go. The one list: the reader below and isKeySetting.
struct KeySetting {
    const char* name;
    // Must cover the highest word that apply reads at a fixed place; wordsOf returns exactly this
    // many.
    size_t count;
    // A multiple of 4 and at most 32, since a word is read as bits / 4 digits into a uint32_t.
    unsigned bits;
    void (*apply)(const Words& words, ParamsSettings& settings);
};

constexpr KeySetting kKeySettings[] = {
    {"backoffice_cipher", 16, 32,
     [](const Words& w, ParamsSettings& s) {
         copyWords(s.backOffice.request, w, 0);
         copyWords(s.backOffice.reply, w, 6);
         s.backOffice.chainA = w[14];
         s.backOffice.chainB = w[15];
     }},
    {"slot_file_key", 5, 32,
     [](const Words& w, ParamsSettings& s) {
         copyWords(s.slotFiles.key, w, 0);
         s.slotFiles.chainConstant = w[4];
     }},
    {"board_packet_key", 4, 32, [](const Words& w, ParamsSettings& s) { copyWords(s.boardLink.packetRounds, w, 0); }},
    {"board_ram_key", 4, 16, [](const Words& w, ParamsSettings& s) { copyWords(s.boardLink.ramKeyWords, w, 0); }},
    {"kiosk_cipher", 32, 32, [](const Words& w, ParamsSettings& s) { s.kioskCipher.constants = w; }},
    {"sealed_file_key", 12, 32,
     [](const Words& w, ParamsSettings& s) {
         s.sealedFiles.trailerSeed = w[0];
         s.sealedFiles.chainWord = w[1];
         copyWords(s.sealedFiles.rounds, w, 2);
     }},
    {"net_link_key", 4, 32, [](const Words& w, ParamsSettings& s) { copyWords(s.netLinkKey, w, 0); }},
    {"rfid_key", 6, 8, [](const Words& w, ParamsSettings& s) { copyWords(s.rfidCardKey, w, 0); }},
    {"remote_config_cipher", 12, 32,
     [](const Words& w, ParamsSettings& s) {
         copyWords(s.remoteConfig.rounds, w, 0);
         s.remoteConfig.chainA = w[10];
         s.remoteConfig.chainB = w[11];
     }},
};

[[noreturn]] void refuse(const KeySetting& key) {
    throw std::runtime_error(std::string("setting ") + key.name + ": " + std::to_string(key.count) +
                             " hexadecimal words of " + std::to_string(key.bits) + " bits expected");
}

// Empty text needs its own test because all_of is true for an empty range. The cast keeps negative
// char values away from isxdigit, where they are undefined.
bool hexadecimal(std::string_view digits) {
    return !digits.empty() &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Expects at most 8 digits already passed by hexadecimal(); stoul alone would also accept a sign
// or stop at the first foreign character.
uint32_t wordOf(std::string_view digits) { return static_cast<uint32_t>(std::stoul(std::string(digits), nullptr, 16)); }

// The pieces of the text between blanks and commas, each without its "0x".
std::vector<std::string_view> pieces(std::string_view text) {
    // These views point into the caller's text and must not outlive it.
    std::vector<std::string_view> found;
    const auto separator = [](char c) { return c == ',' || std::isspace(static_cast<unsigned char>(c)); };
    size_t at = 0;
    while (at < text.size()) {
        if (separator(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !separator(text[end]))
            ++end;
        std::string_view piece = text.substr(at, end - at);
        // A lone "0x" keeps its prefix and is later refused, as x is no hexadecimal digit.
        if (piece.size() > 2 && piece[0] == '0' && (piece[1] == 'x' || piece[1] == 'X'))
            piece.remove_prefix(2);
        found.push_back(piece);
        at = end;
    }
    return found;
}

// The key's words, read from its text in either form.
Words wordsOf(const KeySetting& key, std::string_view text) {
    const size_t digits = key.bits / 4;
    const std::vector<std::string_view> found = pieces(text);
    Words words;
    // One unbroken run: for 4 words of 16 bits, "0001000200030004" has 16 digits and is cut every
    // 4 into 1, 2, 3, 4. A run of another length falls through and is refused by the count below.
    if (found.size() == 1 && key.count > 1 && found[0].size() == key.count * digits && hexadecimal(found[0])) {
        for (size_t i = 0; i < key.count; ++i)
            words.push_back(wordOf(found[0].substr(i * digits, digits)));
        return words;
    }
    if (found.size() != key.count)
        refuse(key);
    for (const std::string_view piece : found) {
        // Shorter words are accepted, but leading zeros count: at 16 bits "1F" passes and "00001F"
        // is refused.
        if (piece.size() > digits || !hexadecimal(piece))
            refuse(key);
        words.push_back(wordOf(piece));
    }
    return words;
}

// The words of the setting, or nothing when it is absent.
std::optional<Words> keyWords(VekParams& store, const KeySetting& key) {
    if (!store.has(key.name))
        return std::nullopt;
    // A value of another type is refused, not converted to text.
    if (store.getType(key.name) != ParamText)
        refuse(key);
    return wordsOf(key, store.getString(key.name));
}

}  // namespace

void applyKeySettings(VekParams& store, ParamsSettings& settings) {
    // Rows apply in table order, so when one throws, the settings before it have already been
    // replaced.
    for (const KeySetting& key : kKeySettings)
        if (const std::optional<Words> words = keyWords(store, key))
            key.apply(*words, settings);
}

bool isKeySetting(std::string_view name) {
    return std::any_of(std::begin(kKeySettings), std::end(kKeySettings),
                       [name](const KeySetting& key) { return name == key.name; });
}

}  // namespace base
