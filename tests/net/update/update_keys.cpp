/*
 * Makes signing keys, signatures and digests by running openssl and sha256sum through the shell,
 * handing data over in files of one scratch folder. The constructor creates the folder and the key
 * pair that the signing methods read, and the destructor deletes them. signedList ties these
 * together: it hashes the bytes into a SignInfo, then signs the text built from it.
 */
#include "update_keys.h"

#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace update_test {

std::string signedList(const UpdateKeys& keys, const std::string& name, const std::string& bytes, int32_t build,
                       const std::function<void(vek::SignInfo&)>& edit) {
    vek::SignInfo info;
    info.name = name;
    info.size = static_cast<int32_t>(bytes.size());
    info.build = build;
    info.system = 3;
    info.systemType = 1;
    info.digest = keys.sha256sum(bytes);
    // The edit runs after the digest is set and before the text is built, so it can replace a true
    // value and still get a matching signature.
    if (edit)
        edit(info);
    return vek::signedText(info) + "\n" + keys.signHex(vek::signedText(info)) + "\n";
}

std::string readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

namespace {

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

std::string hexOf(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes from 0x80 up; 0xA7 gives index 10,
    // then 7, so "A7".
    for (unsigned char c : bytes) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

UpdateKeys::UpdateKeys() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quva-update-keys-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place. On failure _folder stays empty, which
    // the destructor checks.
    if (!mkdtemp(pattern.data()))
        return;
    _folder = pattern;
    const std::string key = privateKeyFile().string();
    // The second command reads the key the first one wrote, and only when both succeed is
    // _publicDer filled, which is what made() reports.
    if (run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out '" + key + "'") &&
        run("openssl pkey -in '" + key + "' -pubout -outform DER -out '" + publicDerFile().string() + "'"))
        _publicDer = readFileBytes(publicDerFile());
}

UpdateKeys::~UpdateKeys() {
    std::error_code ignored;
    if (!_folder.empty())
        std::filesystem::remove_all(_folder, ignored);
}

std::string UpdateKeys::signRaw(const std::string& text) const {
    writeFileBytes(_folder / "message", text);
    if (!run("openssl dgst -sha256 -sign '" + privateKeyFile().string() + "' -out '" +
             (_folder / "signature").string() + "' '" + (_folder / "message").string() + "'"))
        throw std::runtime_error("openssl dgst failed");
    return readFileBytes(_folder / "signature");
}

std::string UpdateKeys::signHex(const std::string& text) const { return hexOf(signRaw(text)); }

std::string UpdateKeys::sha256sum(const std::string& bytes) const {
    writeFileBytes(_folder / "digested", bytes);
    FILE* pipe = popen(("sha256sum '" + (_folder / "digested").string() + "'").c_str(), "r");
    if (!pipe)
        throw std::runtime_error("sha256sum failed");
    char line[128] = {};
    const bool read = std::fgets(line, sizeof(line), pipe) != nullptr;
    pclose(pipe);
    if (!read)
        throw std::runtime_error("sha256sum gave nothing");
    // The tool prints 64 digits and then the file name, which is cut off here.
    std::string digest(line, 64);
    for (char& c : digest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return digest;
}

}  // namespace update_test
