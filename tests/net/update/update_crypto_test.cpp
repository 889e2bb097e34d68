// The digest and signature checks against openssl's and sha256sum's own
// results, and the list and version texts of the update server.
#include <gtest/gtest.h>

#include <stdexcept>

#include "net/update/sign_list.h"
#include "net/update/update_crypto.h"
#include "update_keys.h"

namespace {

using update_test::UpdateKeys;

// Made on the first call and shared by the tests that follow, which assert made() before they rely
// on it.
UpdateKeys& keys() {
    static UpdateKeys made;
    return made;
}

TEST(UpdateCrypto, Sha256IsWhatSha256sumComputes) {
    ASSERT_TRUE(keys().made());
    // The explicit length 3 keeps the zero byte inside the string; built from the bare literal it
    // would end after "a".
    for (const std::string& bytes : {std::string(), std::string("abc"), std::string(1 << 20, '\x7f'),
                                     std::string("a\0b", 3)}) {
        EXPECT_EQ(vek::sha256(bytes, true), keys().sha256sum(bytes));
        EXPECT_EQ(vek::sha256(bytes, false).size(), 32u);
    }
}

TEST(UpdateCrypto, AnOpensslSignatureVerifiesOverItsMessageOnly) {
    ASSERT_TRUE(keys().made());
    const std::string message = "prog\n12\n139 3 1\nABCD";
    const std::string signature = keys().signHex(message);
    const std::string digest = vek::sha256(message, false);
    EXPECT_TRUE(vek::rsaVerify(digest, signature, true, keys().publicDer()));
    // One added space changes the digest, so the signature must no longer match.
    EXPECT_FALSE(vek::rsaVerify(vek::sha256(message + " ", false), signature, true, keys().publicDer()));
    EXPECT_FALSE(vek::rsaVerify(digest, signature, true, vek::builtInUpdateKey())) << "another key";
    EXPECT_FALSE(vek::rsaVerify(digest, signature, true, "not a key"));
    EXPECT_FALSE(vek::rsaVerify(digest, signature.substr(1), true, keys().publicDer())) << "odd length";
    EXPECT_FALSE(vek::rsaVerify(digest, "", true, keys().publicDer()));
    std::string lower = signature;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(vek::rsaVerify(digest, lower, true, keys().publicDer())) << "either case of hex digits";
    // A character that is no hex digit throws, while the odd length above merely returns false, so
    // a caller has to be ready for both. The replacement keeps the length even, leaving the digit
    // as the sole fault.
    std::string broken = signature;
    broken[10] = 'g';
    EXPECT_THROW(vek::rsaVerify(digest, broken, true, keys().publicDer()), std::invalid_argument);
    EXPECT_EQ(vek::builtInUpdateKey().size(), 294u);
}

TEST(UpdateCrypto, SplitDropsEmptyParts) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(vek::splitString("a  b c ", " "), (Parts{"a", "b", "c"}));
    EXPECT_EQ(vek::splitString("", " "), Parts{});
    // Four dashes are two separators with an empty part between them, which is dropped.
    EXPECT_EQ(vek::splitString("x--y----z", "--"), (Parts{"x", "y", "z"}));
}

TEST(SignList, LinesAreReadWithAnyLineEndsAndBlankLines) {
    const auto lf = vek::parseSignList("my prog\n12\n139 3 1\nDIGEST\nABCD\nextra\n");
    // The same values as above, reached through blank lines, a doubled space, a surplus fourth
    // number and a last line without an end. The surplus 9 is ignored here, as the sixth line is
    // in the first list.
    const auto crlf = vek::parseSignList("\r\nmy prog\r\n\r\n12\r\n139  3 1 9\r\nDIGEST\r\n\r\nABCD");
    ASSERT_TRUE(lf && crlf);
    for (const vek::SignInfo& info : {*lf, *crlf}) {
        EXPECT_EQ(info.name, "my prog");
        EXPECT_EQ(info.size, 12);
        EXPECT_EQ(info.build, 139);
        EXPECT_EQ(info.system, 3);
        EXPECT_EQ(info.systemType, 1);
        EXPECT_EQ(info.digest, "DIGEST");
        EXPECT_EQ(info.signature, "ABCD");
    }
    EXPECT_EQ(vek::signedText(*lf), "my prog\n12\n139 3 1\nDIGEST");
    // The signed text is rebuilt from the parsed numbers, so "0100" comes back as 100; a signature
    // made over the padded spelling would cover other bytes.
    const auto padded = vek::parseSignList("p\n0100\n139 3 1\nD\nS");
    ASSERT_TRUE(padded);
    EXPECT_EQ(vek::signedText(*padded), "p\n100\n139 3 1\nD") << "numbers are signed in their plain decimal form";
}

TEST(SignList, ShortOrUnreadableListsAreRefused) {
    // In turn: four lines instead of five, a size that is no number, two numbers where three are
    // needed, a size beyond 32 bits, and a word in place of a number.
    for (const char* text : {"a\nb\nc\nd", "p\nx\n139 3 1\nD\nS", "p\n1\n139 3\nD\nS", "p\n99999999999\n1 3 1\nD\nS",
                             "p\n1\n139 three 1\nD\nS"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(vek::parseSignList(text));
    }
}

TEST(SignList, VersionTextAndFileNames) {
    // Reading stops after the leading number, and leading spaces are skipped. A minus sign is
    // kept, so callers can receive a negative build.
    EXPECT_EQ(vek::parseVersionText("139 and more"), 139);
    EXPECT_EQ(vek::parseVersionText("  -5"), -5);
    EXPECT_FALSE(vek::parseVersionText(""));
    EXPECT_FALSE(vek::parseVersionText("abc"));
    // Spaces, quotes and shell characters are accepted, so a name that passes still needs quoting
    // before it goes into a shell command. What is refused is a separator of either kind, an empty
    // name, and the two dot entries; "..a" merely begins like one.
    for (const char* name : {"prog", "my prog $(x) `y` 'q\"", "..a"})
        EXPECT_TRUE(vek::isPlainFileName(name)) << name;
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b"})
        EXPECT_FALSE(vek::isPlainFileName(name)) << name;
    EXPECT_FALSE(vek::isPlainFileName(std::string("a\0b", 3)));
}

}  // namespace
