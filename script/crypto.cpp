/*
 * Turns byte strings into Base64, hexadecimal, digests and ciphertext and back, with libcrypto
 * doing all but the hexadecimal work. Each libcrypto call goes through ssl(), so the first one
 * loads the library and throws if that fails. The RSA and AES functions empty the thread's OpenSSL
 * error queue before they start, so that a failed step reports its own error and not one left by
 * earlier work. Failures come back as values (an empty optional, false or a CipherResult with a
 * message), except in toBase64, which throws. Keys, contexts and BIO chains made for one call sit
 * in owning pointers, which free them on every early return.
 */
#include "script/crypto.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/format_text.h"
#include "engine/core/text.h"
#include "script/crypto_library.h"

namespace crypto {
namespace {

// libcrypto's functions, loaded at the first call (see crypto_library.h).
const library::Functions& ssl() { return library::functions(); }

// Frees the given BIO and all BIOs pushed behind it, so once a BIO is pushed onto an owned chain
// it must not be freed on its own.
struct BioFree {
    void operator()(BIO* b) const { ssl().BIO_free_all(b); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { ssl().EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { ssl().EVP_PKEY_CTX_free(c); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { ssl().EVP_CIPHER_CTX_free(c); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

const char kHexDigits[] = "0123456789ABCDEF";

// Gives a view into the same bytes, not a copy; a text that starts with a zero byte becomes empty.
std::string_view upToFirstZero(std::string_view text) {
    size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// The high four bits come first: 0x3F gives '3' (0x3F >> 4 = 3) and then 'F' (0x3F & 0x0F = 15).
std::string hexOf(const unsigned char* bytes, size_t size) {
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(kHexDigits[bytes[i] >> 4]);
        out.push_back(kHexDigits[bytes[i] & 0x0F]);
    }
    return out;
}

// libcrypto sets `size` to the digest's real length, 32 bytes for SHA-256 and 16 for MD5, so the
// unused rest of the buffer stays out of the result.
std::optional<std::string> digest(const EVP_MD* md, std::string_view data, bool hex) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (ssl().EVP_Digest(data.data(), data.size(), out, &size, md, nullptr) != 1)
        return std::nullopt;
    if (hex)
        return hexOf(out, size);
    return std::string(reinterpret_cast<const char*>(out), size);
}

// Takes the error from the queue and empties it, so it must run before another libcrypto call can
// add to the queue or clear it. `format` needs exactly one %s.
CipherResult failure(const char* format) {
    CipherResult r;
    r.message = formatError(format, takeOpenSslError().c_str());
    return r;
}

CipherResult success(const unsigned char* bytes, size_t size) {
    CipherResult r;
    r.ok = true;
    r.bytes.assign(reinterpret_cast<const char*>(bytes), size);
    return r;
}

// The BIO reads the caller's bytes in place, so the memory behind `text` must outlive it.
BioPtr readOnlyBio(std::string_view text) {
    text = upToFirstZero(text);
    return BioPtr(ssl().BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// Never prompts on the terminal for a pass-phrase: an enciphered key simply fails to load.
int noPassphrase(char*, int, int, void*) { return -1; }

// The PEM and DER readers also accept keys of other kinds, such as elliptic-curve ones, so callers
// test this before any RSA step. An RSA-PSS key has an id of its own and is refused too.
bool isRsa(EVP_PKEY* key) { return ssl().EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA; }

// One RSA operation on a loaded key; `encrypt` selects the direction.
CipherResult rsaApply(EVP_PKEY* key, std::string_view data, int padding, bool encrypt, const char* failFormat) {
    PkeyCtxPtr ctx(ssl().EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx)
        return failure(failFormat);
    int ready = encrypt ? ssl().EVP_PKEY_encrypt_init(ctx.get()) : ssl().EVP_PKEY_decrypt_init(ctx.get());
    // The padding is a setting of an initialised operation, so the init call has to come first. A
    // padding number that OpenSSL does not know ends here.
    if (ready <= 0 || ssl().EVP_PKEY_CTX_set_rsa_padding(ctx.get(), padding) <= 0)
        return failure(failFormat);
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    size_t outSize = 0;
    auto run = [&](unsigned char* out, size_t* size) {
        return encrypt ? ssl().EVP_PKEY_encrypt(ctx.get(), out, size, in, data.size())
                       : ssl().EVP_PKEY_decrypt(ctx.get(), out, size, in, data.size());
    };
    // With no output buffer the call only reports the largest size the result can have. The second
    // call writes the bytes and sets `outSize` to the real length: decrypting five bytes with a
    // 2048-bit key and OAEP asks for up to 256 and ends with 5.
    if (run(nullptr, &outSize) <= 0)
        return failure(failFormat);
    // The extra byte keeps out.data() from being null, which would turn the second call into
    // another size query.
    std::vector<unsigned char> out(outSize + 1);
    if (run(out.data(), &outSize) <= 0)
        return failure(failFormat);
    return success(out.data(), outSize);
}

const EVP_CIPHER* aesCipherFor(size_t keyBits) {
    switch (keyBits) {
        case 128: return ssl().EVP_aes_128_cbc();
        case 192: return ssl().EVP_aes_192_cbc();
        case 256: return ssl().EVP_aes_256_cbc();
        default: return nullptr;
    }
}

// One message template per step, each with a single %s for the reason.
struct AesSteps {
    const char* initMessage;
    const char* updateMessage;
    const char* finalMessage;
};

CipherResult aesApply(std::string_view key, std::string_view data, bool encrypt) {
    static const AesSteps kEncrypt{"ERROR: EVP_EncryptInit: %s", "ERROR: EVP_EncryptUpdate: %s",
                                   "ERROR: EVP_EncryptFinal: %s"};
    static const AesSteps kDecrypt{"ERROR: EVP_DecryptInit: %s", "ERROR: EVP_DecryptUpdate: %s",
                                   "ERROR: EVP_DecryptFinal: %s"};
    const AesSteps& steps = encrypt ? kEncrypt : kDecrypt;
    ssl().ERR_clear_error();
    long long bits = static_cast<long long>(key.size()) * 8;
    const EVP_CIPHER* cipher = aesCipherFor(static_cast<size_t>(bits));
    // Only 16, 24 and 32 byte keys have a cipher; a 15-byte key gives 15 * 8 = 120 and the message
    // "key size 120 bits not supported".
    if (!cipher) {
        CipherResult r;
        r.message = formatError("key size %d bits not supported", bits);
        return r;
    }
    // libcrypto takes and returns these lengths as int. The margin of 64 leaves room for the
    // padding, so `written + tail` cannot overflow either.
    if (data.size() > static_cast<size_t>(INT32_MAX) - 64) {
        CipherResult r;
        r.message = formatError(steps.updateMessage, "data too long");
        return r;
    }
    CipherCtxPtr ctx(ssl().EVP_CIPHER_CTX_new());
    if (!ctx)
        return failure(steps.initMessage);
    // Both directions must start from the same IV, or the first block would not decrypt to what
    // was encrypted.
    const unsigned char iv[16] = {};
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    int ready = encrypt ? ssl().EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, k, iv)
                        : ssl().EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, k, iv);
    if (ready != 1)
        return failure(steps.initMessage);
    // Room for the data, one padding block and the block the decryptor holds back.
    std::vector<unsigned char> out(data.size() + 2 * 16);
    // Encrypting 20 bytes writes 16 in the update and a padded block of 16 in the final step, 32
    // in all. Decrypting those 32 writes 16 first, holds the last block back, and the final step
    // strips 12 bytes of padding and writes 4.
    int written = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    int inSize = static_cast<int>(data.size());
    int updated = encrypt ? ssl().EVP_EncryptUpdate(ctx.get(), out.data(), &written, in, inSize)
                          : ssl().EVP_DecryptUpdate(ctx.get(), out.data(), &written, in, inSize);
    if (updated != 1)
        return failure(steps.updateMessage);
    // The final step appends behind what the update wrote. When decrypting, it is also where a
    // length that is not a multiple of 16, empty data or broken padding fails.
    int tail = 0;
    int finished = encrypt ? ssl().EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &tail)
                           : ssl().EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &tail);
    if (finished != 1)
        return failure(steps.finalMessage);
    ssl().EVP_CIPHER_CTX_reset(ctx.get());
    return success(out.data(), static_cast<size_t>(written + tail));
}

}  // namespace

std::string formatError(const char* format, const char* value) { return engine::formatText(format, value); }

std::string formatError(const char* format, long long value) {
    // The messages use %d; narrow to int so that the conversion matches.
    return engine::formatText(format, static_cast<int>(value));
}

// An empty queue gives code 0, which still formats to a text, so the result is never empty. A text
// longer than the buffer is cut and still ends in a zero byte.
std::string takeOpenSslError() {
    unsigned long code = ssl().ERR_get_error();
    // A private buffer: ERR_error_string without one shares a static buffer between threads.
    char text[256];
    ssl().ERR_error_string_n(code, text, sizeof text);
    ssl().ERR_clear_error();
    return text;
}

std::string toBase64(std::string_view data) {
    if (data.empty())
        return std::string();
    BioPtr chain(ssl().BIO_new(ssl().BIO_f_base64()));
    BIO* memory = ssl().BIO_new(ssl().BIO_s_mem());
    if (!chain || !memory) {
        // The two are not linked yet, so the chain's owner would not free `memory`. After BIO_push
        // it does, and freeing it here as well would be a double free.
        ssl().BIO_free(memory);
        throw std::runtime_error("toBase64: out of memory");
    }
    // Without this flag the encoder breaks its output into lines.
    ssl().BIO_set_flags(chain.get(), BIO_FLAGS_BASE64_NO_NL);
    ssl().BIO_push(chain.get(), memory);
    size_t done = 0;
    while (done < data.size()) {
        // BIO_write takes an int length, so data above 1 GiB goes in several pieces; the encoder
        // carries leftover bytes from one piece to the next.
        int chunk = static_cast<int>(std::min<size_t>(data.size() - done, 1 << 30));
        int n = ssl().BIO_write(chain.get(), data.data() + done, chunk);
        if (n <= 0)
            throw std::runtime_error("toBase64: write failed");
        done += static_cast<size_t>(n);
    }
    (void)ssl().BIO_ctrl(chain.get(), BIO_CTRL_FLUSH, 0, nullptr);
    // Only the flush writes the last incomplete group with its padding: "abcd" gives "YWJj" from
    // the first three bytes and "ZA==" from the flush. Reading the size before it would lose that
    // end.
    char* bytes = nullptr;
    long size = ssl().BIO_ctrl(memory, BIO_CTRL_INFO, 0, &bytes);
    // `bytes` points into the memory BIO's own buffer, so it is copied before the chain is freed
    // on return.
    return std::string(bytes, static_cast<size_t>(size));
}

std::optional<std::string> fromBase64(std::string_view text) {
    if (text.empty())
        return std::string();
    text = upToFirstZero(text);
    if (text.empty())
        return std::nullopt;
    BioPtr chain(ssl().BIO_new(ssl().BIO_f_base64()));
    BIO* memory = ssl().BIO_new_mem_buf(text.data(), static_cast<int>(std::min<size_t>(text.size(), INT32_MAX)));
    if (!chain || !memory) {
        ssl().BIO_free(memory);
        return std::nullopt;
    }
    ssl().BIO_set_flags(chain.get(), BIO_FLAGS_BASE64_NO_NL);
    ssl().BIO_push(chain.get(), memory);
    // Four characters give at most three bytes, and the added 3 covers a rest that is no full
    // group: "YWJjZA==" gets 8 / 4 * 3 + 3 = 9 bytes of room and uses 4.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t got = 0;
    // Read until the end: a single read may stop short of a long text.
    while (got < out.size()) {
        int n = ssl().BIO_read(chain.get(), out.data() + got, static_cast<int>(out.size() - got));
        if (n < 0 && got == 0)
            return std::nullopt;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    // Text that is not empty but decodes to no bytes counts as bad, which keeps it apart from the
    // empty text accepted at the top.
    if (got == 0)
        return std::nullopt;
    out.resize(got);
    return out;
}

std::string toHex(std::string_view data) {
    return hexOf(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

std::optional<std::string> fromHex(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        // A negative value marks a character that is no hexadecimal digit; "3f" gives 3 * 16 + 15
        // = 63.
        int high = engine::hexDigitValue(text[i]), low = engine::hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
    }
    return out;
}

std::optional<std::string> sumSha256(std::string_view data, bool hex) { return digest(ssl().EVP_sha256(), data, hex); }

std::optional<std::string> sumMd5(std::string_view data, bool hex) { return digest(ssl().EVP_md5(), data, hex); }

Sha256Stream::Sha256Stream() : _context(ssl().EVP_MD_CTX_new()) {
    // A missing context is tested first, so the init call never gets null. The constructor does
    // not throw for either failure: add and finish report it.
    _failed = !_context || ssl().EVP_DigestInit_ex(_context, ssl().EVP_sha256(), nullptr) != 1;
}

Sha256Stream::~Sha256Stream() {
    if (_context)
        ssl().EVP_MD_CTX_free(_context);
}

// A failure sticks: later calls skip libcrypto and return false, so a caller may check only the
// last result.
bool Sha256Stream::add(std::string_view data) {
    if (!_failed && ssl().EVP_DigestUpdate(_context, data.data(), data.size()) != 1)
        _failed = true;
    return !_failed;
}

std::optional<std::string> Sha256Stream::finish(bool hex) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (_failed || ssl().EVP_DigestFinal_ex(_context, out, &size) != 1)
        return std::nullopt;
    // The context cannot take more data after its final step, so the stream is marked failed: a
    // later add returns false and a second finish gives nothing.
    _failed = true;
    if (hex)
        return hexOf(out, size);
    return std::string(reinterpret_cast<const char*>(out), size);
}

CipherResult rsaEncrypt(std::string_view publicKeyPem, std::string_view data, int padding) {
    static const char kLoad[] = "ERROR: Could not load PUBLIC KEY!  PEM_read_bio_RSA_PUBKEY FAILED: %s";
    ssl().ERR_clear_error();
    BioPtr bio = readOnlyBio(publicKeyPem);
    PkeyPtr key(bio ? ssl().PEM_read_bio_PUBKEY(bio.get(), nullptr, noPassphrase, nullptr) : nullptr);
    // A readable key of another kind gets the same message as one that cannot be read.
    if (!key || !isRsa(key.get()))
        return failure(kLoad);
    return rsaApply(key.get(), data, padding, true, "ERROR: RSA_public_encrypt: %s\n");
}

CipherResult rsaDecrypt(std::string_view privateKeyPem, std::string_view data, int padding) {
    static const char kLoad[] = "ERROR: Could not load PRIVATE KEY!  PEM_read_bio_RSAPrivateKey FAILED: %s";
    ssl().ERR_clear_error();
    BioPtr bio = readOnlyBio(privateKeyPem);
    PkeyPtr key(bio ? ssl().PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr) : nullptr);
    if (!key || !isRsa(key.get()))
        return failure(kLoad);
    return rsaApply(key.get(), data, padding, false, "ERROR: RSA_private_decrypt: %s");
}

// Takes the digest, not the message, so the caller hashes first, for example with sumSha256 and
// `hex` false; the 64-character text form fails the length test.
bool rsaVerifySha256(std::string_view publicKeyDer, std::string_view digest, std::string_view signature) {
    if (publicKeyDer.empty() || digest.size() != 32 || signature.empty())
        return false;
    ssl().ERR_clear_error();
    // d2i_PUBKEY moves the pointer it is given past the bytes it read, so it gets a local one.
    const auto* der = reinterpret_cast<const unsigned char*>(publicKeyDer.data());
    PkeyPtr key(ssl().d2i_PUBKEY(nullptr, &der, static_cast<long>(publicKeyDer.size())));
    if (!key || !isRsa(key.get())) {
        ssl().ERR_clear_error();
        return false;
    }
    PkeyCtxPtr context(ssl().EVP_PKEY_CTX_new(key.get(), nullptr));
    // The steps depend on this order, and && stops at the first that fails. Naming SHA-256 makes
    // the check cover the digest's algorithm as well as its bytes. EVP_PKEY_verify returns 0 for a
    // mismatch and may return a negative number for an error, hence the test for exactly 1.
    const bool verified =
        context && ssl().EVP_PKEY_verify_init(context.get()) == 1 &&
        ssl().EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1 &&
        ssl().EVP_PKEY_CTX_set_signature_md(context.get(), ssl().EVP_sha256()) == 1 &&
        ssl().EVP_PKEY_verify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                              signature.size(), reinterpret_cast<const unsigned char*>(digest.data()),
                              digest.size()) == 1;
    ssl().ERR_clear_error();
    return verified;
}

CipherResult aesCbcEncrypt(std::string_view key, std::string_view data) { return aesApply(key, data, true); }

CipherResult aesCbcDecrypt(std::string_view key, std::string_view data) { return aesApply(key, data, false); }

}  // namespace crypto
