#include "script/cookie_seal.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/murmur_hash.h"
#include "script/cookie_identity.h"
#include "script/installation_folder.h"
#include "tests/base/hex_bytes.h"

namespace {

using script::CookieChain;
using script::CookieSettings;

const CookieSettings kSettings = CookieSettings::builtIn();
constexpr CookieChain kChain{0x01234567, 0x89ABCDEF};

std::string payloadOf(size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>(i * 37 + 11));
    return bytes;
}

uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A fixed payload sealed with today's values: cookie files written by
// earlier builds keep opening.
TEST(CookieSeal, TheSealedFileIsTheFixedVector) {
    const std::string payload = "a cookie of the terminal";
    const std::string file = script::sealCookie(payload, kChain, kSettings);
    EXPECT_EQ(cipher_test::hexOf(file), "D9221FACE97399247AC4FA35DEFCF550EE932C94563ED6F5C254EB3BB504638D7F8B4D94");
    EXPECT_EQ(script::unsealCookie(file, kChain, kSettings), payload);
}

TEST(CookieSeal, FileSizeFollowsThePadding) {
    // (payload length, file length): payload + zero bytes + 4 check + 1 count, in
    // whole blocks, then the 4-byte outer check.
    const struct {
        size_t payload, file;
    } cases[] = {{0, 12}, {1, 12}, {3, 12}, {4, 20}, {8, 20}, {11, 20}, {12, 28}, {19, 28}, {1000, 1012}};
    for (const auto& c : cases) {
        EXPECT_EQ(script::sealCookie(payloadOf(c.payload), kChain, kSettings).size(), c.file) << c.payload;
        EXPECT_EQ(script::sealedCookieSize(c.payload), c.file) << c.payload;
    }
}

// A save count rides in the zero bytes, made four or more; the trailer count
// stays within the 15 that readers which know no save count accept, so such
// a reader (the one below without a count) still finds the payload. A file
// sealed without a count, the older layout, reads as count 0.
TEST(CookieSeal, ASaveCountRidesInTheZeroBytesAndOlderLayoutsReadAsNone) {
    for (size_t size = 0; size <= 24; ++size) {
        const std::string payload = payloadOf(size);
        const std::string counted = script::sealCookie(payload, kChain, kSettings, 0xA1B2C3D4u);
        EXPECT_EQ(counted.size(), script::countedCookieSize(size)) << size;
        EXPECT_LE(counted.size(), script::sealedCookieSize(size) + 8) << size;
        uint32_t count = 0;
        EXPECT_EQ(script::unsealCookie(counted, kChain, kSettings, &count), payload) << size;
        EXPECT_EQ(count, 0xA1B2C3D4u) << size;
        EXPECT_EQ(script::unsealCookie(counted, kChain, kSettings), payload) << size;
        count = 7;
        EXPECT_EQ(script::unsealCookie(script::sealCookie(payload, kChain, kSettings), kChain, kSettings, &count),
                  payload)
            << size;
        EXPECT_EQ(count, 0u) << size;
    }
}

TEST(CookieSeal, RoundTripsEveryLengthAroundTheBlockSize) {
    for (size_t size = 0; size <= 40; ++size) {
        const std::string payload = payloadOf(size);
        EXPECT_EQ(script::unsealCookie(script::sealCookie(payload, kChain, kSettings), kChain, kSettings), payload)
            << size;
    }
}

TEST(CookieSeal, OuterCheckCoversTheEncipheredArea) {
    const std::string file = script::sealCookie("hello cookie", kChain, kSettings);
    uint32_t expected = 0;
    base::MurmurHash3_x86_32(file.data(), static_cast<int>(file.size() - 4), kSettings.outerSeed, &expected);
    EXPECT_EQ(le32(file, file.size() - 4), expected);
    // The payload does not appear in the clear.
    EXPECT_EQ(file.find("hello"), std::string::npos);
}

TEST(CookieSeal, ChainingCarriesAChangeIntoEveryLaterBlock) {
    std::string a = payloadOf(32), b = a;
    b[0] ^= 1;
    const std::string sa = script::sealCookie(a, kChain, kSettings), sb = script::sealCookie(b, kChain, kSettings);
    for (size_t block = 0; block + 8 <= sa.size() - 4; block += 8)
        EXPECT_NE(sa.substr(block, 8), sb.substr(block, 8)) << block;
}

TEST(CookieSeal, EveryFlippedBitIsRefused) {
    const std::string file = script::sealCookie(payloadOf(21), kChain, kSettings);
    for (size_t at = 0; at < file.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string damaged = file;
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
            EXPECT_FALSE(script::unsealCookie(damaged, kChain, kSettings)) << at << ":" << bit;
        }
    }
}

TEST(CookieSeal, WrongSizesAreRefused) {
    const std::string file = script::sealCookie(payloadOf(9), kChain, kSettings);
    for (size_t size = 0; size < file.size(); ++size)
        EXPECT_FALSE(script::unsealCookie(file.substr(0, size), kChain, kSettings)) << size;
    EXPECT_FALSE(script::unsealCookie(file + std::string(1, '\0'), kChain, kSettings));
    EXPECT_FALSE(script::unsealCookie(file + std::string(8, '\0'), kChain, kSettings));
}

TEST(CookieSeal, AnotherChainingValueOrCipherIsRefused) {
    const std::string file = script::sealCookie(payloadOf(30), kChain, kSettings);
    // The outer check passes (it covers the enciphered bytes only); the
    // deciphered trailer or inner check does not.
    EXPECT_FALSE(script::unsealCookie(file, CookieChain{kChain.first ^ 1, kChain.second}, kSettings));
    EXPECT_FALSE(script::unsealCookie(file, CookieChain{kChain.first, kChain.second ^ 0x80000000u}, kSettings));
    CookieSettings other = kSettings;
    other.roundConstants[5] ^= 1;
    EXPECT_FALSE(script::unsealCookie(file, kChain, other));
}

// A forged file whose outer check is right but whose trailer count is out of
// range: the reader must refuse it rather than cut outside the buffer.
TEST(CookieSeal, ForgedTrailerCountsAreRefused) {
    // Any 8-byte area with a fresh outer check: the trailer or the inner
    // check fails (or, by chance, a payload of at most 3 bytes comes out),
    // never a read outside the area.
    for (unsigned seed = 0; seed < 2000; ++seed) {
        std::string area(8, '\0');
        for (int i = 0; i < 8; ++i)
            area[i] = static_cast<char>((seed * 2654435761u) >> (i * 3));
        uint32_t outer = 0;
        base::MurmurHash3_x86_32(area.data(), 8, kSettings.outerSeed, &outer);
        std::string file = area;
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<char>(outer >> (8 * i)));
        const auto payload = script::unsealCookie(file, kChain, kSettings);
        if (payload) {
            EXPECT_LE(payload->size(), 3u);
        }
    }
}

TEST(CookieIdentity, PiecesInTheirOrder) {
    const struct {
        script::CookieIdentityParts parts;
        const char* identity;
    } cases[] = {
        {{"/opt/term/", 1, "", ""}, "/opt/term/"},
        {{"/opt/term/", 3, "top1", "42"}, "/opt/term/;3;;scr=top1;;code=42;"},
        {{"/opt/term/", 0, "", ""}, "/opt/term/;0;"},
        {{"/opt/term/", -2, "", "x"}, "/opt/term/;-2;;code=x;"},
        {{"", 1, "s", ""}, ";scr=s;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(script::cookieIdentity(c.parts), c.identity);
}

// An update's new build is told the folder of the program it replaces; a
// value that names no folder leaves it the installation of its own folder
// with the fault said, and a normal start (nothing told) keeps the name its
// store always had.
TEST(CookieIdentity, TheInstallationFolderIsTheOnePassedOnWhenItIsAFolder) {
    char pattern[] = "/tmp/quva-installation-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string file = folder + "/quva";
    std::ofstream(file).put('x');
    const struct {
        std::string passedOn;
        bool unset;
        std::string chosen;
        std::string fault;
    } cases[] = {
        {"", true, "/srv/staging/", ""},
        {folder + "/", false, folder + "/", ""},
        {folder, false, folder + "/", ""},
        {"/", false, "/", ""},
        {"", false, "/srv/staging/", "it is empty"},
        {"opt/term/", false, "/srv/staging/", "a relative path, where the folder is named by its absolute path (\"/\" first)"},
        {folder + "/gone/", false, "/srv/staging/", "no such folder"},
        {file, false, "/srv/staging/", "a file, not a folder (the folder that holds the program is meant)"},
        {file + "/", false, "/srv/staging/", "no such folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unset ? "(unset)" : c.passedOn);
        std::string fault = "not set";
        EXPECT_EQ(script::chooseInstallationFolder(c.unset ? nullptr : c.passedOn.c_str(), "/srv/staging/", &fault),
                  c.chosen);
        EXPECT_EQ(fault, c.fault);
    }
    std::filesystem::remove_all(folder);
}

TEST(CookieIdentity, FileNameIsTheHashInShortHex) {
    // Find identities whose hash has a leading zero nibble and one without.
    bool sawShort = false, sawLong = false;
    for (int i = 0; i < 200 && !(sawShort && sawLong); ++i) {
        const std::string identity = "/t/" + std::to_string(i);
        uint32_t hash = 0;
        base::MurmurHash3_x86_32(identity.data(), static_cast<int>(identity.size()), 0, &hash);
        const std::string name = script::cookieFileName(identity);
        EXPECT_EQ(std::stoul(name.substr(0, name.size() - 4), nullptr, 16), hash);
        EXPECT_EQ(name.substr(name.size() - 4), ".dat");
        EXPECT_NE(name[0], '0') << name;
        EXPECT_EQ(name.find_first_of("ABCDEF"), std::string::npos) << name;
        (hash < 0x10000000u ? sawShort : sawLong) = true;
        if (hash < 0x10000000u) {
            EXPECT_LT(name.size(), 12u) << name;
        }
    }
    EXPECT_TRUE(sawShort && sawLong);
}

TEST(CookieIdentity, ChainDependsOnThePreferenceFolder) {
    const auto a = script::cookieChain("/opt/term/", "/home/a/.local/share//", kSettings.chainSeed);
    const auto b = script::cookieChain("/opt/term/", "/home/b/.local/share//", kSettings.chainSeed);
    EXPECT_TRUE(a.first != b.first || a.second != b.second);
    const std::string text = "/opt/term//home/a/.local/share//";
    const uint64_t hash = base::MurmurHash64B(text.data(), static_cast<int>(text.size()), kSettings.chainSeed);
    EXPECT_EQ(a.first, static_cast<uint32_t>(hash));
    EXPECT_EQ(a.second, static_cast<uint32_t>(hash >> 32));
}

}  // namespace
