#pragma once
// A scratch folder with an RSA key pair made by `openssl genpkey` for the
// updater's tests: the DER public key, signatures made by `openssl dgst
// -sha256 -sign` (as hexadecimal text) and digests by `sha256sum`.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "net/update/sign_list.h"

namespace update_test {

class UpdateKeys {
public:
    UpdateKeys();
    ~UpdateKeys();
    UpdateKeys(const UpdateKeys&) = delete;
    UpdateKeys& operator=(const UpdateKeys&) = delete;

    bool made() const { return !_publicDer.empty(); }
    const std::filesystem::path& folder() const { return _folder; }
    const std::string& publicDer() const { return _publicDer; }
    std::filesystem::path publicDerFile() const { return _folder / "public.der"; }
    // The private key, PEM.
    std::filesystem::path privateKeyFile() const { return _folder / "key.pem"; }

    // The signature of the text's bytes, as upper-case hexadecimal.
    std::string signHex(const std::string& text) const;
    // The signature's raw bytes.
    std::string signRaw(const std::string& text) const;
    // sha256sum of the bytes, upper-case.
    std::string sha256sum(const std::string& bytes) const;

private:
    std::filesystem::path _folder;
    std::string _publicDer;
};

// "sign.html" for the program's bytes (platform 3, variant 1), signed by
// the keys; `edit` may change the values before they are signed.
std::string signedList(const UpdateKeys& keys, const std::string& name, const std::string& bytes, int32_t build,
                       const std::function<void(vek::SignInfo&)>& edit = {});

// Upper-case hexadecimal, two digits per byte.
std::string hexOf(const std::string& bytes);
std::string readFileBytes(const std::filesystem::path& path);
void writeFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace update_test
