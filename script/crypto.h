#pragma once
// Encodings, digests and ciphers on byte strings, as the scripts' crypto
// module offers them. The module owns no keys: every key is passed in.
#include <optional>
#include <string>
#include <string_view>

// libcrypto's digest context (EVP_MD_CTX), kept opaque here.
struct evp_md_ctx_st;

namespace crypto {

// OpenSSL's RSA padding numbers. 2 (SSLv23) is no longer known to OpenSSL 3,
// so a call with it fails and reports that by result.
enum RsaPadding : int {
    RSA_PKCS1_PADDING = 1,
    RSA_SSLV23_PADDING = 2,
    RSA_NO_PADDING = 3,
    RSA_PKCS1_OAEP_PADDING = 4,
    RSA_X931_PADDING = 5,
};

// Formats one value into a printf-style template.
// Throws std::runtime_error("Error during formatting.") when the template cannot be applied.
std::string formatError(const char* format, const char* value);
std::string formatError(const char* format, long long value);

// The text of the oldest error in the calling thread's OpenSSL error queue, which is then emptied.
std::string takeOpenSslError();

// Standard Base64 on one line, "=" padded.
std::string toBase64(std::string_view data);
// Decodes Base64 read up to the first zero byte; empty text gives empty bytes; bad text gives nothing.
std::optional<std::string> fromBase64(std::string_view text);

// Upper-case hexadecimal, two digits per byte.
std::string toHex(std::string_view data);
// Pairs of hexadecimal digits (either case) to bytes; an odd length or a non-digit gives nothing.
std::optional<std::string> fromHex(std::string_view text);

// Digests as upper-case hexadecimal text, or the raw bytes when hex is false.
std::optional<std::string> sumSha256(std::string_view data, bool hex = true);
std::optional<std::string> sumMd5(std::string_view data, bool hex = true);

// A SHA-256 taken over bytes as they come (a download), never held whole.
// Throws as the table does when libcrypto cannot be loaded.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    // False once any step failed (the digest is then nothing).
    bool add(std::string_view data);
    // The digest of everything added, as sumSha256 gives it; the stream is
    // spent afterwards.
    std::optional<std::string> finish(bool hex = true);

private:
    ::evp_md_ctx_st* _context = nullptr;
    bool _failed = false;
};

// Outcome of a cipher operation: the bytes, or a message for the script.
struct CipherResult {
    bool ok = false;
    std::string bytes;    // when ok
    std::string message;  // when not ok
};

// RSA with a PEM public key (SubjectPublicKeyInfo) for encryption and a PEM
// private key for decryption; keys are read up to their first zero byte.
CipherResult rsaEncrypt(std::string_view publicKeyPem, std::string_view data, int padding = RSA_PKCS1_OAEP_PADDING);
CipherResult rsaDecrypt(std::string_view privateKeyPem, std::string_view data, int padding = RSA_PKCS1_OAEP_PADDING);

// Whether `signature` is an RSASSA-PKCS1-v1_5 signature by the key (a
// DER SubjectPublicKeyInfo of an RSA key) over the message whose SHA-256
// digest is `digest` (32 bytes). A key that does not read, is not RSA, or a
// signature that does not hold: false. Never throws for bad input.
bool rsaVerifySha256(std::string_view publicKeyDer, std::string_view digest, std::string_view signature);

// AES-128/192/256-CBC chosen by the key length (16, 24, 32 bytes), zero IV, PKCS#7 padding.
CipherResult aesCbcEncrypt(std::string_view key, std::string_view data);
CipherResult aesCbcDecrypt(std::string_view key, std::string_view data);

}  // namespace crypto
