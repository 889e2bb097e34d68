/*
 * Wraps a text in padding, two hashes and a block cipher, and undoes that step by step. Sealing
 * hashes the plain text, enciphers text and tail together in place, then hashes the result.
 * Unsealing checks the outer hash before it deciphers and the inner hash afterwards, so both
 * directions need the same key and the same parameters.
 */
#include "data/flat/sealed_file.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>

#include "base/block_decipher.h"
#include "base/murmur_hash.h"
#include "base/vek_params.h"

namespace flat_memory {
namespace {

uint32_t hashOf(std::string_view bytes, uint32_t seed) {
    uint8_t out[4];
    base::MurmurHash3_x86_32(bytes.data(), static_cast<int>(bytes.size()), seed, out);
    return uint32_t(out[0]) | (uint32_t(out[1]) << 8) | (uint32_t(out[2]) << 16) | (uint32_t(out[3]) << 24);
}

void appendWord(std::string& bytes, uint32_t word) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
}

uint32_t wordAt(std::string_view bytes, size_t at) {
    uint32_t word = 0;
    // The cast through uint8_t matters where char is signed: a byte of 0x80 or more would
    // otherwise extend its sign into the higher bits of the word.
    for (int i = 0; i < 4; ++i)
        word |= uint32_t(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return word;
}

// The shared block cipher runs its half-rounds in the other order: its
// first constant is the last half-round of encipherment, so K10 comes first.
std::array<uint32_t, 10> cipherConstants(const base::SealedFileParams& params) {
    std::array<uint32_t, 10> constants = params.rounds;
    std::reverse(constants.begin(), constants.end());
    return constants;
}

std::span<uint8_t> bytesOf(std::string& text) {
    return {reinterpret_cast<uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string sealText(std::string_view text, uint32_t key, const base::SealedFileParams& params) {
    if (text.empty() || text.size() > kMaxSealedText)
        throw std::length_error("sealed text must hold 1 to 16777216 bytes");
    // The tail needs at least 5 bytes, four of hash and one of length. For 10 bytes, 15 mod 8 = 7
    // adds one zero, so pad is 6 and the total 16. The outer mod 8 keeps an already aligned text,
    // such as 3 bytes, from gaining a whole extra block.
    const size_t pad = 5 + (8 - (text.size() + 5) % 8) % 8;
    std::string file(text);
    file.reserve(text.size() + pad + 4);
    file.append(pad - 5, '\0');
    appendWord(file, hashOf(text, 0));
    file.push_back(static_cast<char>(pad - 1));
    const std::array<uint32_t, 10> constants = cipherConstants(params);
    base::blockEncipher(bytesOf(file), constants, params.chainWord, key);
    // The hash is computed before appendWord extends the string, so the trailer covers the
    // enciphered bytes and not itself.
    appendWord(file, hashOf(file, params.trailerSeed));
    return file;
}

std::optional<std::string> unsealText(std::string_view file, uint32_t key, const base::SealedFileParams& params) {
    // The first test also keeps the subtraction after it from wrapping on a very short file.
    if (file.size() <= 4 || (file.size() - 4) % 8 != 0 || file.size() > kMaxSealedFile)
        return std::nullopt;
    const size_t sealed = file.size() - 4;
    // This hash does not involve the key, so damage is found before any deciphering, while a wrong
    // key passes here and is left to the checks below.
    if (hashOf(file.substr(0, sealed), params.trailerSeed) != wordAt(file, sealed))
        return std::nullopt;
    std::string plain(file.substr(0, sealed));
    const std::array<uint32_t, 10> constants = cipherConstants(params);
    base::blockDecipher(bytesOf(plain), constants, params.chainWord, key);
    const size_t last = static_cast<uint8_t>(plain.back());
    // The last byte is the tail length less one. Requiring it to be below the sealed length keeps
    // the new size computed below from wrapping.
    if (last < 4 || last > 15 || last >= sealed)
        return std::nullopt;
    // The stored hash sits just before the length byte and must be read before the resize cuts it
    // off. With 16 sealed bytes and a last byte of 5, 16 - 5 - 1 = 10 text bytes remain.
    const uint32_t stored = wordAt(plain, sealed - 5);
    plain.resize(sealed - last - 1);
    if (hashOf(plain, 0) != stored)
        return std::nullopt;
    return plain;
}

base::SealedFileParams currentSealedFileParams() {
    // Holding the shared pointer keeps the store alive until its constants have been copied into
    // the result.
    if (std::shared_ptr<base::VekParams> store = base::VekParams::current())
        return store->settings().sealedFiles;
    return base::defaultSealedFileParams();
}

}  // namespace flat_memory
