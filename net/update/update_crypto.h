#pragma once
// The digest and signature checks of the updater and the remote
// configuration, over OpenSSL's EVP interfaces (script/crypto.h), and the
// public key they check against: the DER file named by the parameter
// `update_public_key`, or the built-in key when the parameter is absent.
#include <string>
#include <string_view>
#include <vector>

namespace base {
class VekParams;
}

namespace vek {

// The 32-byte SHA-256 digest, or its 64 upper-case hexadecimal digits when
// `hex`; the empty text when it cannot be computed.
std::string sha256(std::string_view data, bool hex);

// Whether `signature` is an RSASSA-PKCS1-v1_5 SHA-256 signature by
// `publicKeyDer` over the message whose digest is `digest`. With
// `hexSignature` the signature is hexadecimal text: an odd length is false,
// a character that is no hexadecimal digit throws
// std::invalid_argument("hex"). An empty signature is false.
bool rsaVerify(std::string_view digest, std::string_view signature, bool hexSignature, std::string_view publicKeyDer);

// The parts of `text` between occurrences of `separator`, empty parts dropped.
std::vector<std::string> splitString(std::string_view text, std::string_view separator);

// The built-in public key (DER SubjectPublicKeyInfo, RSA 2048).
std::string builtInUpdateKey();

// The key named by `update_public_key`, or the built-in one. A named file
// that cannot be read gives the empty text (nothing then verifies) and one
// error line, which later reads of the same file do not repeat.
std::string updatePublicKey(base::VekParams& params);

}  // namespace vek
