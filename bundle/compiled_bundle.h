#pragma once
// The compiled bundle: the text of every script, the name of the main script
// and the table of resource items whose contents live in cache files of
// their own. Items are shared by the bundle, the loader and the resources
// built from them.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class MemoryTexture;
class NativeTexture;
}  // namespace engine

namespace bundle {

// What an item holds; the kind byte of its bundle record.
enum CompiledResKind : uint8_t {
    kResKindNone = 0,
    kResKindImage = 1,
    kResKindSound = 2,
    kResKindHitTest = 3,
    kResKindFont = 4,
    kResKindFontVek = 5,
    kResKindBinary = 6,
};

// The delivered content of an item; one subclass per kind.
class CachedFileInfoBase {
public:
    // Takes the deciphered bytes of the item's cache file.
    virtual void takeData(std::vector<uint8_t>& bytes) = 0;
    virtual ~CachedFileInfoBase() = default;
};

// An image's pixels come decoded from the loader's thread (image) and go to
// the GPU in bands over frames (texture) before the item counts as
// delivered; its consumer takes whichever it is given. Without a video
// driver they stay decoded.
class CachedFileInfoImage : public CachedFileInfoBase {
public:
    ~CachedFileInfoImage() override;
    // Decodes the bytes (premultiplied, in the file's own pixel format) into a
    // new memory texture, which replaces the former one.
    void takeData(std::vector<uint8_t>& bytes) override;

    uint8_t extraByte = 0;
    uint16_t storedWidth = 0;
    uint16_t storedHeight = 0;
    int16_t offsetX = 0;
    int16_t offsetY = 0;
    uint16_t displayWidth = 0;
    uint16_t displayHeight = 0;
    engine::intrusive_ptr<engine::MemoryTexture> image;
    engine::intrusive_ptr<engine::NativeTexture> texture;
    // Its file could not be decoded: `image` (or `texture`) is the empty,
    // transparent picture a failed decode leaves, drawn at the sizes above.
    bool damaged = false;
};

// The records that only keep the bytes.
class CachedFileInfoBytes : public CachedFileInfoBase {
public:
    void takeData(std::vector<uint8_t>& bytes) override { data.swap(bytes); }
    std::vector<uint8_t> data;
};

class CachedFileInfoSound : public CachedFileInfoBytes {
public:
    void takeData(std::vector<uint8_t>& bytes) override;
    // The bytes, shared with the decodes that read them on the sound
    // system's thread: moved out of `data` (which is then empty) the first
    // time, so that a long file is never copied on the main thread. Null
    // while no bytes have come.
    std::shared_ptr<const std::vector<uint8_t>> sharedData();

    uint32_t duration = 0;  // milliseconds

private:
    std::shared_ptr<const std::vector<uint8_t>> _shared;
};
class CachedFileInfoHitTest : public CachedFileInfoBytes {};
class CachedFileInfoFont : public CachedFileInfoBytes {};
class CachedFileInfoFontVek : public CachedFileInfoBytes {};
class CachedFileInfoBinary : public CachedFileInfoBytes {};

// The empty record of a kind (1 to 6), or null for any other kind.
std::shared_ptr<CachedFileInfoBase> makeCachedFileInfo(uint8_t kind);

struct CompiledResInfoItem {
    using Completion = std::function<void(std::shared_ptr<CompiledResInfoItem>)>;

    uint64_t nameHash = 0;  // names the cache file and keys its check
    uint32_t size = 0;      // bytes of the cache file as stored
    int8_t markBlock = 0;   // 0 to 2 (other values are clamped when read)
    int8_t tries = 0;       // download retries made so far
    uint8_t kind = kResKindNone;
    std::shared_ptr<CachedFileInfoBase> info;
    std::vector<std::string> names;  // companion items this one needs
    std::vector<std::shared_ptr<CompiledResInfoItem>> dependencies;
    // Every consumer waiting for the item, in the order they asked; main thread only.
    std::vector<Completion> onLoaded;
    bool loaded = false;  // main thread only
    // Its file was missing or damaged, or its picture cannot be drawn: it
    // will not arrive, and its consumers are not called. Main thread only.
    bool refused = false;
    std::string refusal;  // why, naming the file; main thread only
    // The name a script asked for it by (a picture's), for the lines about
    // it; main thread only.
    std::string shownName;
};

class BinaryReader;

// The script part of a bundle.
class CompiledScripts_ {
public:
    CompiledScripts_();
    virtual ~CompiledScripts_() = default;

    std::unordered_map<uint32_t, std::string> scripts;  // MurmurHash3 of the "/" path -> text
    std::string mainScript;
};

class CompiledScripts : public CompiledScripts_ {
public:
    CompiledScripts();

    // Parses a deciphered bundle into this (new) object. Never fails: a value
    // past the end of the bytes reads as zero, so a cut bundle reads as one
    // with fewer entries, and a table stops at the end of the bytes whatever
    // count it announces.
    void read(std::span<const uint8_t> bytes);

    // The item of the full lookup name; a miss logs "resource '<name>' not
    // found" and throws MissingResource, a std::logic_error of the same text.
    static std::shared_ptr<CompiledResInfoItem> findRes(const CompiledScripts* bundle, std::string_view fullName);

    // The pieces of read: each empties its table first.
    void readScripts(BinaryReader& reader);
    void readItems(BinaryReader& reader);

    std::unordered_map<uint32_t, std::shared_ptr<CompiledResInfoItem>> items;
    std::string mainScriptSrv;
};

// Little-endian reads over a byte range; a read past the end gives zeros
// (the bytes that are there, then zeros) and leaves the reader at the end.
class BinaryReader {
public:
    explicit BinaryReader(std::span<const uint8_t> bytes) : _bytes(bytes) {}

    uint8_t readU8();
    uint16_t readU16();
    uint32_t readU32();
    uint64_t readU64();
    // A 16-bit byte count, then that many bytes.
    std::string readString();

    bool atEnd() const { return _position >= _bytes.size(); }
    size_t position() const { return _position; }

private:
    void readBytes(void* out, size_t count);

    std::span<const uint8_t> _bytes;
    size_t _position = 0;
};

// The MurmurHash3_x86_32 (seed 0) key of a script path or an item name.
uint32_t compiledNameKey(std::string_view name);

}  // namespace bundle
