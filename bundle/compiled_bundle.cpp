/*
 * Turns deciphered bundle bytes into the script and item tables, both keyed by the hash of a name,
 * and answers lookups in them. Parsing is strictly sequential: each read starts where the previous
 * one stopped, so the order of the read calls is the file format. BinaryReader fills missing bytes
 * with zeros, which is why no parsing step has an error path. Parsing gives an item only its
 * record; the content arrives later through takeData.
 */
#include "bundle/compiled_bundle.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/murmur_hash.h"
#include "bundle/missing_resource.h"
#include "engine/core/log.h"
#include "engine/render/memory_texture.h"
#include "engine/render/native_texture.h"
#include "engine/render/texture_format.h"

namespace bundle {

namespace {

// The loader keeps one counter per block; a block number the writer never
// produces must not index past them.
constexpr int8_t kLastMarkBlock = 2;

// Reads the part of an item that depends on its kind: 15 bytes for an image, 6 for a sound, none
// for the others. The leading 16-bit value is skipped but must still be consumed to keep the
// reader aligned. An unknown kind gives null, so an item's info can be null.
std::shared_ptr<CachedFileInfoBase> readRecord(BinaryReader& reader, uint8_t kind) {
    if (kind == kResKindImage) {
        auto image = std::make_shared<CachedFileInfoImage>();
        reader.readU16();
        image->extraByte = reader.readU8();
        image->storedWidth = reader.readU16();
        image->storedHeight = reader.readU16();
        // Offsets are signed: the stored value 0xFFFE becomes -2.
        image->offsetX = static_cast<int16_t>(reader.readU16());
        image->offsetY = static_cast<int16_t>(reader.readU16());
        image->displayWidth = reader.readU16();
        image->displayHeight = reader.readU16();
        return image;
    }
    if (kind == kResKindSound) {
        auto sound = std::make_shared<CachedFileInfoSound>();
        reader.readU16();
        sound->duration = reader.readU32();
        return sound;
    }
    return makeCachedFileInfo(kind);
}

}  // namespace

void CachedFileInfoSound::takeData(std::vector<uint8_t>& bytes) {
    data.swap(bytes);
    // New bytes are shared anew; decodes under way keep the former ones.
    _shared.reset();
}

// The first call after a delivery moves the bytes out; later calls return the same pointer until
// takeData brings new ones.
std::shared_ptr<const std::vector<uint8_t>> CachedFileInfoSound::sharedData() {
    if (!data.empty()) {
        _shared = std::make_shared<const std::vector<uint8_t>>(std::move(data));
        data.clear();
    }
    return _shared;
}

// Tables store only this hash, not the name, so a lookup must spell the name byte for byte as it
// was when hashed.
uint32_t compiledNameKey(std::string_view name) {
    uint32_t key = 0;
    base::MurmurHash3_x86_32(name.data(), static_cast<int>(name.size()), 0, &key);
    return key;
}

// Defined here because the header only forward declares the two texture types, which are complete
// in this file.
CachedFileInfoImage::~CachedFileInfoImage() {
    texture = nullptr;
    image = nullptr;
}

// The new texture replaces the old one even when decoding fails, and `damaged` is set afresh by
// each delivery.
void CachedFileInfoImage::takeData(std::vector<uint8_t>& bytes) {
    engine::intrusive_ptr<engine::MemoryTexture> decoded(new engine::MemoryTexture());
    damaged = !decoded->initFromBuffer(bytes, true, engine::TextureFormat::undefined);
    image = decoded;
}

std::shared_ptr<CachedFileInfoBase> makeCachedFileInfo(uint8_t kind) {
    switch (kind) {
    case kResKindImage:
        return std::make_shared<CachedFileInfoImage>();
    case kResKindSound:
        return std::make_shared<CachedFileInfoSound>();
    case kResKindHitTest:
        return std::make_shared<CachedFileInfoHitTest>();
    case kResKindFont:
        return std::make_shared<CachedFileInfoFont>();
    case kResKindFontVek:
        return std::make_shared<CachedFileInfoFontVek>();
    case kResKindBinary:
        return std::make_shared<CachedFileInfoBinary>();
    default:
        return nullptr;
    }
}

CompiledScripts_::CompiledScripts_() : scripts(1) { scripts.max_load_factor(1.0f); }

CompiledScripts::CompiledScripts() : items(1) { items.max_load_factor(1.0f); }

// The first 16-bit value is skipped unchecked. mainScriptSrv lies behind both tables, so a bundle
// cut inside them leaves it empty.
void CompiledScripts::read(std::span<const uint8_t> bytes) {
    BinaryReader reader(bytes);
    reader.readU16();
    mainScript = reader.readString();
    readScripts(reader);
    readItems(reader);
    mainScriptSrv = reader.readString();
}

void CompiledScripts::readScripts(BinaryReader& reader) {
    scripts.clear();
    // As a signed number, a count of 0x80000000 or more is negative and reads no entries; a
    // smaller but excessive one is stopped by atEnd.
    const auto count = static_cast<int32_t>(reader.readU32());
    for (int32_t i = 0; i < count && !reader.atEnd(); ++i) {
        // The key precedes its text in the bytes and so is read in a statement of its own. A
        // repeated key keeps the later text.
        const uint32_t key = reader.readU32();
        scripts[key] = reader.readString();
    }
}

void CompiledScripts::readItems(BinaryReader& reader) {
    items.clear();
    const auto count = static_cast<int32_t>(reader.readU32());
    // The end is tested only between entries, so an item cut midway is still stored with zeros for
    // what is missing; cut right after its key, it has kind 0 and a null info.
    for (int32_t i = 0; i < count && !reader.atEnd(); ++i) {
        auto item = std::make_shared<CompiledResInfoItem>();
        const uint32_t key = reader.readU32();
        reader.readU16();
        item->nameHash = reader.readU64();
        item->size = reader.readU32();
        // The byte is taken as signed before clamping: 0xFF is -1 and becomes 0, while 7 becomes
        // 2.
        item->markBlock = std::clamp(static_cast<int8_t>(reader.readU8()), int8_t(0), kLastMarkBlock);
        item->kind = reader.readU8();
        item->info = readRecord(reader, item->kind);
        const uint16_t names = reader.readU16();
        for (uint16_t n = 0; n < names && !reader.atEnd(); ++n)
            item->names.push_back(reader.readString());
        items[key] = std::move(item);
    }
}


// A null bundle is treated as a miss, with the same log line and exception.
std::shared_ptr<CompiledResInfoItem> CompiledScripts::findRes(const CompiledScripts* bundle, std::string_view fullName) {
    if (bundle) {
        const auto found = bundle->items.find(compiledNameKey(fullName));
        if (found != bundle->items.end())
            return found->second;
    }
    const MissingResource missing{std::string(fullName)};
    engine::log::messageLine(missing.what());
    throw missing;
}

// Zeroes the target first, then copies what is left. With the bytes 34 12 remaining, a 4-byte read
// gives 34 12 00 00, hence 0x1234, and the position stops at the end.
void BinaryReader::readBytes(void* out, size_t count) {
    std::memset(out, 0, count);
    const size_t available = _position < _bytes.size() ? _bytes.size() - _position : 0;
    const size_t taken = std::min(count, available);
    if (taken)
        std::memcpy(out, _bytes.data() + _position, taken);
    _position = std::min(_position + count, _bytes.size());
}

uint8_t BinaryReader::readU8() {
    uint8_t b[1];
    readBytes(b, 1);
    return b[0];
}

uint16_t BinaryReader::readU16() {
    uint8_t b[2];
    readBytes(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t BinaryReader::readU32() {
    uint8_t b[4];
    readBytes(b, 4);
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

uint64_t BinaryReader::readU64() {
    // The low half needs its own statement, because the operands of | have no fixed order of
    // evaluation.
    const uint64_t low = readU32();
    return low | (uint64_t(readU32()) << 32);
}

// The text keeps its announced length even when the bytes run out: length 5 with 2 bytes left
// gives those 2 and three NULs. The 16-bit count limits it to 65535 bytes.
std::string BinaryReader::readString() {
    const uint16_t length = readU16();
    std::string text(length, '\0');
    readBytes(text.data(), length);
    return text;
}

}  // namespace bundle
