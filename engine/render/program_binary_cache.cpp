/*
 * Stores linked GL programs as files and restores them. Loading turns the key into a file name,
 * checks the file's contents against the full key and hands the binary to the driver; storing
 * takes the same path backwards. Calls that touch GL first go through available(), which questions
 * the context once and remembers the answer, so reset() must follow a change of context. A program
 * has to be marked retrievable before it is linked and stored after.
 */
#include "engine/render/program_binary_cache.h"

#include <SDL2/SDL_video.h>

#include <cstdio>
#include <cstring>

#include "engine/fs/file.h"
#include "engine/render/gl_api.h"

namespace engine {
namespace {

// Eight characters without a terminating NUL, so sizeof gives exactly the bytes written and
// compared.
constexpr char kMagic[8] = {'Q', 'V', 'P', 'R', 'O', 'G', 'B', '1'};

// Lowest byte first whatever the processor's order: 0x01020304 is written as 04 03 02 01.
void putWord(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Needs at <= in.size(), or the unsigned subtraction would wrap. On failure neither the position
// nor the value changes.
bool takeWord(const std::vector<uint8_t>& in, size_t& at, uint32_t& value) {
    if (in.size() - at < 4)
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(in[at + size_t(i)]) << (8 * i);
    at += 4;
    return true;
}

// FNV-1a over the key: only the file's name; the file holds the key itself.
uint64_t keyHash(const std::string& key) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : key) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed, and the
        // same key would get another file name there.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string glText(unsigned name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

}  // namespace

std::string ProgramBinaryCache::fileName(const std::string& key) {
    char name[64];
    std::snprintf(name, sizeof name, "%s/%016llx.bin", kFolder, static_cast<unsigned long long>(keyHash(key)));
    return name;
}

// Layout: magic, key length, key, format, binary length, binary. A 100-byte key with a 2000-byte
// binary gives 8 + 4 + 100 + 4 + 4 + 2000 = 2120 bytes. decode() must read the same order.
std::vector<uint8_t> ProgramBinaryCache::encode(const std::string& key, uint32_t format,
                                                const std::vector<uint8_t>& binary) {
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    putWord(out, static_cast<uint32_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
    putWord(out, format);
    putWord(out, static_cast<uint32_t>(binary.size()));
    out.insert(out.end(), binary.begin(), binary.end());
    return out;
}

// The binary is written only on success, but the format may already be overwritten when the
// binary's length turns out wrong.
bool ProgramBinaryCache::decode(const std::vector<uint8_t>& file, const std::string& key, uint32_t& format,
                                std::vector<uint8_t>& binary) {
    if (file.size() < sizeof kMagic || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0)
        return false;
    size_t at = sizeof kMagic;
    uint32_t keyLength = 0;
    // Compares with the bytes left instead of adding to the position, so a huge length in a
    // damaged file cannot overflow the sum.
    if (!takeWord(file, at, keyLength) || file.size() - at < keyLength)
        return false;
    if (keyLength != key.size() || std::memcmp(file.data() + at, key.data(), key.size()) != 0)
        return false;
    at += keyLength;
    uint32_t length = 0;
    // The binary must fill the rest of the file exactly: both a cut-off file and one with extra
    // bytes at the end are refused.
    if (!takeWord(file, at, format) || !takeWord(file, at, length) || length == 0 || file.size() - at != length)
        return false;
    binary.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
    return true;
}

bool ProgramBinaryCache::available() {
    if (_state >= 0)
        return _state == 1;
    // Set before the checks, so that each early return below is remembered as "no binaries" and
    // the context is not asked again.
    _state = 0;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    // A context that does not know this query raises an error and leaves the count at 0.
    if (glGetError() != GL_NO_ERROR || formats <= 0)
        return false;
    _get = reinterpret_cast<GetProgramBinary>(SDL_GL_GetProcAddress("glGetProgramBinary"));
    _put = reinterpret_cast<ProgramBinary>(SDL_GL_GetProcAddress("glProgramBinary"));
    _parameter = reinterpret_cast<ProgramParameteri>(SDL_GL_GetProcAddress("glProgramParameteri"));
    if (!_get || !_put || !_parameter)
        return false;
    _driver = glText(GL_VENDOR) + "\n" + glText(GL_RENDERER) + "\n" + glText(GL_VERSION);
    _state = 1;
    return true;
}

const std::string& ProgramBinaryCache::driverName() {
    static const std::string none;
    return available() ? _driver : none;
}

void ProgramBinaryCache::reset() {
    // The entry points may stay, since the unasked state makes available() fetch them again before
    // they are used.
    _state = -1;
    _driver.clear();
}

unsigned ProgramBinaryCache::load(const std::string& key) {
    if (!available())
        return 0;
    const std::string name = fileName(key);
    file::ByteBuffer bytes;
    if (!file::readFile(name, bytes, Silent))
        return 0;
    uint32_t format = 0;
    std::vector<uint8_t> binary;
    if (!decode(bytes, key, format, binary)) {
        // A torn file, or another key under the same name: named, and made again.
        log::warning("shader cache file %s holds no program of this key (%zu bytes); compiled again", name.c_str(),
                     bytes.size());
        file::deleteFile(name, Silent);
        return 0;
    }
    const GLuint program = glCreateProgram();
    _put(program, format, binary.data(), static_cast<int>(binary.size()));
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // A driver may refuse a binary by an error or just by leaving the program unlinked, so both
    // are checked. The refused file is deleted, and the next load of this key does not try it
    // again.
    if (glGetError() == GL_NO_ERROR && linked == GL_TRUE)
        return program;
    glDeleteProgram(program);
    file::deleteFile(name, Silent);
    return 0;
}

void ProgramBinaryCache::markRetrievable(unsigned program) {
    if (available())
        _parameter(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
}

void ProgramBinaryCache::store(const std::string& key, unsigned program) {
    if (!available() || program == 0)
        return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (glGetError() != GL_NO_ERROR || length <= 0)
        return;
    std::vector<uint8_t> binary(static_cast<size_t>(length));
    GLint written = 0;
    GLenum format = 0;
    _get(program, length, &written, &format, binary.data());
    if (glGetError() != GL_NO_ERROR || written <= 0)
        return;
    // The driver may write less than the length it announced; the unused tail must not reach the
    // file.
    binary.resize(static_cast<size_t>(written));
    keep(key, format, binary);
}

bool ProgramBinaryCache::keep(const std::string& key, uint32_t format, const std::vector<uint8_t>& binary) {
    file::makeDirectory(kFolder);  // an existing one is no failure: the write tells
    return file::writeFile(fileName(key), encode(key, format, binary), Silent);
}

}  // namespace engine
