/*
 * Tests the crypto functions at two levels: directly in C++, against published vectors and the
 * openssl command line, and from scripts in a Lua state with the crypto module opened. Comparison
 * tests write their input into a Scratch folder, run openssl there and compare the bytes it leaves
 * with the library's results, so they need a POSIX shell and openssl on the PATH. The RSA tests
 * share one key pair, made once before the first of them. Random messages come from fixed seeds,
 * so a failing input can be produced again.
 */
#include "lua/script/crypto_lua.h"
#include "script/crypto.h"

#include "tests/script/lua_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// Throws on bad hex, so a typing mistake in a test constant shows up as itself and not as a failed
// comparison of digests or blocks.
std::string bytesOfHex(const std::string& hex) {
    auto bytes = crypto::fromHex(hex);
    if (!bytes)
        throw std::invalid_argument("bad hex in test: " + hex);
    return *bytes;
}

// The output of mt19937 is fixed by the C++ standard, so a given size and seed yield the same
// bytes on every platform. Two calls with one seed share a common prefix, which is why callers
// vary the seed.
std::string randomBytes(size_t size, uint32_t seed) {
    std::mt19937 g(seed);
    std::string out(size, '\0');
    for (auto& c : out)
        c = static_cast<char>(g() & 0xFF);
    return out;
}

// compare limits the count to the length of the text, so a text shorter than the prefix compares
// as different instead of throwing.
bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// A scratch folder with files, and the openssl command line run inside it.
class Scratch {
public:
    Scratch() {
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/crypto_test_XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
    }
    // One object owns one folder: a copy would carry the same dir_, and whichever was destroyed
    // first would remove the folder for both.
    ~Scratch() { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const {
        // The temporary stream is flushed and closed at the end of this statement, so a command
        // started by a later run() sees the complete file. An existing file is truncated, which
        // lets loops reuse the same names.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file. Tests
    // therefore assert that run() succeeded before they read what it wrote.
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs a command in the folder; true when it exits with 0.
    bool run(const std::string& command) const {
        // The cd happens in the shell that system starts, so the test process keeps its own
        // working directory. The redirection comes last: in a chain of commands it silences just
        // the last one.
        return std::system(("cd '" + dir_ + "' && " + command + " 2>/dev/null").c_str()) == 0;
    }

private:
    std::string dir_;
};

TEST(CryptoBase64, Rfc4648Vectors) {
    // The lengths 0 to 6 meet each remainder modulo 3 twice or more: one byte left over gives
    // "==", two give "=", none gives no padding. The empty text has to decode to an empty string,
    // which is not the same as no value.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (auto [plain, encoded] : cases) {
        EXPECT_EQ(crypto::toBase64(plain), encoded);
        EXPECT_EQ(crypto::fromBase64(encoded), std::optional<std::string>(plain));
    }
}

TEST(CryptoBase64, LongBinaryDataRoundTripsOnOneLine) {
    // 48 bytes encode to 64 characters, the line length of base64 in PEM files, so 47, 48 and 49
    // lie around the place where an encoder that wraps would put its first newline.
    for (size_t size : {1u, 2u, 3u, 47u, 48u, 49u, 1000u, 100000u}) {
        std::string data = randomBytes(size, static_cast<uint32_t>(size));
        std::string text = crypto::toBase64(data);
        EXPECT_EQ(text.find('\n'), std::string::npos);
        // Rounds up to whole groups of three bytes, four characters each: 47 bytes give 49 / 3 =
        // 16 groups and 64 characters, 49 bytes give 17 groups and 68.
        EXPECT_EQ(text.size(), (size + 2) / 3 * 4);
        EXPECT_EQ(crypto::fromBase64(text), std::optional<std::string>(data)) << size;
    }
}

TEST(CryptoBase64, BadTextGivesNothing) {
    EXPECT_FALSE(crypto::fromBase64("!!!!").has_value());
    // The explicit length keeps the zero byte, at which a plain literal would end. With nothing
    // before the zero the result is no value, whereas a truly empty text decodes to an empty
    // string.
    EXPECT_FALSE(crypto::fromBase64(std::string("\0Zm9v", 5)).has_value());  // read up to the first zero byte
    EXPECT_EQ(crypto::fromBase64(std::string("Zm9v\0Zm9v", 9)), std::optional<std::string>("foo"));
}

TEST(CryptoHex, EncodesUpperCaseAndDecodesEitherCase) {
    EXPECT_EQ(crypto::toHex(std::string("\x2D\xE7", 2)), "2DE7");
    EXPECT_EQ(crypto::toHex(""), "");
    EXPECT_EQ(crypto::toHex("foobar"), "666F6F626172");  // RFC 4648 base16
    EXPECT_EQ(crypto::fromHex("2de7"), std::optional<std::string>("\x2D\xE7"));
    EXPECT_EQ(crypto::fromHex("2DE7"), std::optional<std::string>("\x2D\xE7"));
    EXPECT_EQ(crypto::fromHex(""), std::optional<std::string>(""));
    // Covers odd lengths, a wrong digit in either half of a pair, and a blank. A "0x" prefix is
    // not skipped but refused like other characters that are not digits.
    for (const char* bad : {"1", "0G", "G0", "abc", " 0", "0x"})
        EXPECT_FALSE(crypto::fromHex(bad).has_value()) << bad;
    // Holds each byte value once, so the round trip includes zero and the values from 0x80 up,
    // which are negative where char is signed.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    EXPECT_EQ(crypto::fromHex(crypto::toHex(all)), std::optional<std::string>(all));
}

TEST(CryptoDigest, Rfc1321Md5Suite) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"}};
    // Without a second argument the digest comes as 32 upper-case hex digits; with false it comes
    // as the 16 raw bytes that those digits stand for.
    for (auto [message, digest] : cases) {
        EXPECT_EQ(crypto::sumMd5(message), std::optional<std::string>(digest)) << message;
        EXPECT_EQ(crypto::sumMd5(message, false), std::optional<std::string>(bytesOfHex(digest)));
    }
}

TEST(CryptoDigest, Fips180Sha256Vectors) {
    const std::pair<std::string, const char*> cases[] = {
        {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
        {std::string(1000000, 'a'), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
        {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"}};
    // Bound by reference, as one of the messages is a million characters long.
    for (const auto& [message, digest] : cases) {
        EXPECT_EQ(crypto::sumSha256(message), std::optional<std::string>(digest));
        EXPECT_EQ(crypto::sumSha256(message, false), std::optional<std::string>(bytesOfHex(digest)));
    }
}

TEST(CryptoAes, Fips197BlockIsTheFirstCbcBlockUnderZeroIv) {
    const std::string plain = bytesOfHex("00112233445566778899AABBCCDDEEFF");
    const std::pair<const char*, const char*> cases[] = {
        {"000102030405060708090A0B0C0D0E0F", "69C4E0D86A7B0430D8CDB78070B4C55A"},
        {"000102030405060708090A0B0C0D0E0F1011121314151617", "DDA97CA4864CDFE06EAF70A0EC0D7191"},
        {"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F", "8EA2B7CA516745BFEAFC49904B496089"}};
    for (auto [key, block] : cases) {
        // No IV is passed in. CBC combines the first plaintext block with the IV before
        // enciphering it, so the result equals the published single-block value just when the IV
        // is zero; another IV would change these 16 bytes.
        crypto::CipherResult enc = crypto::aesCbcEncrypt(bytesOfHex(key), plain);
        ASSERT_TRUE(enc.ok) << enc.message;
        ASSERT_EQ(enc.bytes.size(), 32u);  // a full padding block follows
        EXPECT_EQ(crypto::toHex(enc.bytes.substr(0, 16)), block);
        crypto::CipherResult dec = crypto::aesCbcDecrypt(bytesOfHex(key), enc.bytes);
        ASSERT_TRUE(dec.ok) << dec.message;
        EXPECT_EQ(dec.bytes, plain);
    }
}

TEST(CryptoAes, UnsupportedKeySizesAreReportedByResult) {
    // Includes the neighbours of the valid sizes 16 and 32. The message counts bits, so 10 bytes
    // are reported as 80.
    for (size_t size : {0u, 1u, 10u, 15u, 17u, 31u, 33u, 64u}) {
        crypto::CipherResult enc = crypto::aesCbcEncrypt(std::string(size, 'k'), "data");
        EXPECT_FALSE(enc.ok);
        EXPECT_EQ(enc.message, "key size " + std::to_string(size * 8) + " bits not supported");
        // "data" is not a whole cipher block either, yet the message is about the key: its size is
        // checked before the ciphertext is looked at.
        crypto::CipherResult dec = crypto::aesCbcDecrypt(std::string(size, 'k'), "data");
        EXPECT_EQ(dec.message, enc.message);
    }
}

TEST(CryptoAes, BadCiphertextFailsAtTheFinalStep) {
    const std::string key(16, 'a'), otherKey(16, 'b');
    crypto::CipherResult enc = crypto::aesCbcEncrypt(key, std::string(16, 'x'));
    ASSERT_TRUE(enc.ok);
    // The inputs are a wrong key, 20 bytes (one block and four stray bytes) and no bytes. A wrong
    // key is noticed through the padding alone, and garbage can end in valid padding by chance, so
    // keep the keys and the text fixed: that makes the outcome the same on each run.
    const std::string wrongInputs[] = {crypto::aesCbcDecrypt(otherKey, enc.bytes).message,
                                       crypto::aesCbcDecrypt(key, enc.bytes.substr(0, 20)).message,
                                       crypto::aesCbcDecrypt(key, "").message};
    for (const std::string& message : wrongInputs)
        EXPECT_TRUE(startsWith(message, "ERROR: EVP_DecryptFinal: error:")) << message;
    EXPECT_FALSE(crypto::aesCbcDecrypt(otherKey, enc.bytes).ok);
}

TEST(CryptoAes, WholeMessagesAgreeWithTheOpensslCommandLine) {
    Scratch scratch;
    const char* ciphers[] = {"aes-128-cbc", "aes-192-cbc", "aes-256-cbc"};
    const std::string iv(32, '0');
    for (int c = 0; c < 3; ++c) {
        // Gives 16, 24 and 32 bytes, matching the cipher names in order. The key seeds 7 to 9 stay
        // clear of the data seeds, which start at 100; with a shared seed the data would begin
        // with the key's own bytes.
        std::string key = randomBytes(16 + 8 * static_cast<size_t>(c), 7u + static_cast<uint32_t>(c));
        for (size_t size : {0u, 1u, 15u, 16u, 17u, 1000u, 65537u}) {
            std::string data = randomBytes(size, static_cast<uint32_t>(size) + 100);
            scratch.write("plain", data);
            std::string opts = std::string(ciphers[c]) + " -K " + crypto::toHex(key) + " -iv " + iv;
            ASSERT_TRUE(scratch.run("openssl enc -" + opts + " -in plain -out cipher"));
            crypto::CipherResult ours = crypto::aesCbcEncrypt(key, data);
            ASSERT_TRUE(ours.ok);
            // Compared as hex so that a mismatch prints legibly.
            EXPECT_EQ(crypto::toHex(ours.bytes), crypto::toHex(scratch.read("cipher"))) << ciphers[c] << " " << size;
            crypto::CipherResult back = crypto::aesCbcDecrypt(key, scratch.read("cipher"));
            ASSERT_TRUE(back.ok) << back.message;
            EXPECT_EQ(back.bytes, data);
        }
    }
}

TEST(CryptoDigest, WholeMessagesAgreeWithTheOpensslCommandLine) {
    Scratch scratch;
    // Both digests append one marker byte and an 8-byte length, then fill up to 64-byte blocks. 55
    // + 1 + 8 = 64 still fits one block, while 56 bytes need a second.
    for (size_t size : {0u, 1u, 55u, 56u, 64u, 1000u, 300001u}) {
        std::string data = randomBytes(size, static_cast<uint32_t>(size) + 5);
        scratch.write("data", data);
        ASSERT_TRUE(scratch.run("openssl dgst -sha256 -binary data > sha && openssl dgst -md5 -binary data > md5"));
        // -A writes the text on one line without a final newline, the form that toBase64 gives.
        ASSERT_TRUE(scratch.run("openssl base64 -A -in data -out b64"));
        EXPECT_EQ(crypto::sumSha256(data, false), std::optional<std::string>(scratch.read("sha")));
        EXPECT_EQ(crypto::sumMd5(data, false), std::optional<std::string>(scratch.read("md5")));
        EXPECT_EQ(crypto::toBase64(data), scratch.read("b64"));
        // "-" stands in for a missing value, so that for size 0 a refused text cannot pass for a
        // correctly decoded empty one.
        EXPECT_EQ(crypto::fromBase64(scratch.read("b64")).value_or("-"), size ? data : std::string());
    }
}

// One RSA key pair made by the openssl command line for all RSA tests.
class CryptoRsa : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, since generating a key is slow. The order
    // matters: the three later commands read the private.pem that the first one writes, and &&
    // stops the chain at the first failure.
    static void SetUpTestSuite() {
        scratch_ = new Scratch;
        bool made = scratch_->run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out private.pem") &&
                    scratch_->run("openssl pkey -in private.pem -pubout -out public.pem") &&
                    scratch_->run("openssl pkey -in private.pem -aes-128-cbc -passout pass:secret -out locked.pem") &&
                    scratch_->run("openssl rsa -in private.pem -traditional -out pkcs1.pem");
        ASSERT_TRUE(made);
        privateKey_ = scratch_->read("private.pem");
        publicKey_ = scratch_->read("public.pem");
    }
    static void TearDownTestSuite() {
        // Deleting the Scratch removes the folder with the private keys when the suite ends, not
        // at program exit; this is why scratch_ is a pointer and not a static object.
        delete scratch_;
        scratch_ = nullptr;
    }
    // Static because googletest builds a new fixture object for each test, while the keys have to
    // outlive them.
    static Scratch* scratch_;
    static std::string privateKey_, publicKey_;
};
Scratch* CryptoRsa::scratch_ = nullptr;
std::string CryptoRsa::privateKey_, CryptoRsa::publicKey_;

TEST_F(CryptoRsa, OursEncryptsWhatOpensslDecryptsAndBack) {
    const std::pair<int, const char*> paddings[] = {{crypto::RSA_PKCS1_OAEP_PADDING, "oaep"},
                                                    {crypto::RSA_PKCS1_PADDING, "pkcs1"}};
    for (auto [padding, mode] : paddings) {
        // 100 bytes fit both paddings: a 256-byte block leaves room for 214 bytes under OAEP with
        // SHA-1 and 245 under PKCS#1.
        std::string message = randomBytes(100, static_cast<uint32_t>(padding));
        crypto::CipherResult enc = crypto::rsaEncrypt(publicKey_, message, padding);
        ASSERT_TRUE(enc.ok) << enc.message;
        EXPECT_EQ(enc.bytes.size(), 256u);
        // Both paddings contain random bytes, so two encryptions of one message differ and cannot
        // be compared as the AES tests do. Instead each side decrypts what the other one produced.
        scratch_->write("ours", enc.bytes);
        std::string opt = std::string(" -pkeyopt rsa_padding_mode:") + mode;
        ASSERT_TRUE(scratch_->run("openssl pkeyutl -decrypt -inkey private.pem -in ours -out back" + opt));
        EXPECT_EQ(scratch_->read("back"), message);

        scratch_->write("message", message);
        ASSERT_TRUE(scratch_->run("openssl pkeyutl -encrypt -pubin -inkey public.pem -in message -out theirs" + opt));
        crypto::CipherResult dec = crypto::rsaDecrypt(privateKey_, scratch_->read("theirs"), padding);
        ASSERT_TRUE(dec.ok) << dec.message;
        EXPECT_EQ(dec.bytes, message);
    }
}

TEST_F(CryptoRsa, TraditionalPrivateKeyFormIsRead) {
    crypto::CipherResult enc = crypto::rsaEncrypt(publicKey_, "hello");
    ASSERT_TRUE(enc.ok);
    // pkcs1.pem holds the same key as private.pem in the older encoding, so it has to open what
    // the shared public key sealed. Both calls leave the padding at its default.
    crypto::CipherResult dec = crypto::rsaDecrypt(scratch_->read("pkcs1.pem"), enc.bytes);
    ASSERT_TRUE(dec.ok) << dec.message;
    EXPECT_EQ(dec.bytes, "hello");
}

TEST_F(CryptoRsa, RawPaddingNeedsAFullBlock) {
    std::string block = randomBytes(256, 3);
    // Without padding the block is taken as one big number that must be smaller than the modulus.
    // A 2048-bit modulus has its top bit set, so a leading zero byte guarantees this whatever key
    // was generated.
    block[0] = 0;  // below the modulus
    crypto::CipherResult enc = crypto::rsaEncrypt(publicKey_, block, crypto::RSA_NO_PADDING);
    ASSERT_TRUE(enc.ok) << enc.message;
    crypto::CipherResult dec = crypto::rsaDecrypt(privateKey_, enc.bytes, crypto::RSA_NO_PADDING);
    ASSERT_TRUE(dec.ok);
    EXPECT_EQ(dec.bytes, block);
    EXPECT_FALSE(crypto::rsaEncrypt(publicKey_, "short", crypto::RSA_NO_PADDING).ok);
}

TEST_F(CryptoRsa, FailuresAreReportedByResultWithTheirMessages) {
    const std::string loadPublic = "ERROR: Could not load PUBLIC KEY!  PEM_read_bio_RSA_PUBKEY FAILED: error:";
    const std::string loadPrivate = "ERROR: Could not load PRIVATE KEY!  PEM_read_bio_RSAPrivateKey FAILED: error:";
    // Only the start of a message is compared, because what follows is OpenSSL's own error text.
    // The flag pins a difference between the messages: those of a failed RSA_public_encrypt end in
    // a newline, the others do not.
    struct Case {
        crypto::CipherResult result;
        std::string prefix;
        bool endsWithNewline;
    };
    std::string zeroInKey = publicKey_;
    // The header line takes 27 characters with its newline, so position 30 lies inside the base64
    // body of the key.
    zeroInKey.insert(30, 1, '\0');
    // The calls run while the array is built; the loop below just inspects their results. 215
    // bytes is one more than OAEP with SHA-1 can take: 256 - 2 * 20 - 2 = 214.
    const Case cases[] = {
        {crypto::rsaEncrypt("no key here", "data"), loadPublic, false},
        {crypto::rsaEncrypt(zeroInKey, "data"), loadPublic, false},
        {crypto::rsaEncrypt(privateKey_, "data"), loadPublic, false},
        {crypto::rsaDecrypt(publicKey_, "data"), loadPrivate, false},
        // An enciphered key fails at once rather than asking for a pass-phrase.
        {crypto::rsaDecrypt(scratch_->read("locked.pem"), "data"), loadPrivate, false},
        {crypto::rsaEncrypt(publicKey_, std::string(215, 'x')), "ERROR: RSA_public_encrypt: ", true},
        {crypto::rsaEncrypt(publicKey_, "data", crypto::RSA_SSLV23_PADDING), "ERROR: RSA_public_encrypt: ", true},
        {crypto::rsaEncrypt(publicKey_, "data", crypto::RSA_X931_PADDING), "ERROR: RSA_public_encrypt: ", true},
        {crypto::rsaEncrypt(publicKey_, "data", 99), "ERROR: RSA_public_encrypt: ", true},
        {crypto::rsaDecrypt(privateKey_, std::string(256, '\x01')), "ERROR: RSA_private_decrypt: ", false},
        {crypto::rsaDecrypt(privateKey_, "short"), "ERROR: RSA_private_decrypt: ", false},
        {crypto::rsaDecrypt(privateKey_, "data", crypto::RSA_SSLV23_PADDING), "ERROR: RSA_private_decrypt: ", false},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.result.ok);
        EXPECT_TRUE(startsWith(c.result.message, c.prefix)) << c.result.message;
        // The empty check comes first because back() on an empty string is undefined.
        EXPECT_EQ(!c.result.message.empty() && c.result.message.back() == '\n', c.endsWithNewline) << c.result.message;
    }
    // Longest message that OAEP with SHA-1 allows for a 2048-bit key.
    EXPECT_TRUE(crypto::rsaEncrypt(publicKey_, std::string(214, 'x')).ok);
}

TEST(CryptoFormat, FormatsOneValueAndRefusesBrokenTemplates) {
    EXPECT_EQ(crypto::formatError("key size %d bits not supported", 80), "key size 80 bits not supported");
    // The value is inserted as it is: a directive inside it is not expanded again.
    EXPECT_EQ(crypto::formatError("a %s b", "text with %d"), "a text with %d b");
    EXPECT_EQ(crypto::formatError("no directive", "x"), "no directive");
    // The result is 5001 characters long and has to come back whole, so a formatter with a small
    // fixed buffer would fail here.
    std::string big(5000, 'y');
    EXPECT_EQ(crypto::formatError("%s!", big.c_str()), big + "!");
    // A width the formatter cannot represent makes it report failure.
    try {
        // 2147483648 is 2^31, one more than a 32-bit int can hold.
        crypto::formatError("%2147483648d", 1);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error during formatting.");
    }
}

class CryptoLua : public ::testing::Test {
protected:
    void SetUp() override {
        // Opening the module leaves one value on the Lua stack, which the pop removes; the scripts
        // reach the functions through the global name crypto.
        crypto::openCryptoModule(lua.get());
        lua_pop(lua.get(), 1);
    }
    test_lua::State lua;
};

TEST_F(CryptoLua, FunctionsAndResultForms) {
    // lua.run joins several results with "|" and turns a raised error into text that starts with
    // "error: ". The cases share one state and run in order: the last one shows that the refused
    // assignment before it left the constant at 3. Lua escapes are decimal, so '\45\231' is the
    // byte pair 2D E7. select('#', ...) counts results, which tells returning nothing from
    // returning nil. For the digests, 0 counts as true and nil as absent, so just false selects
    // raw bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"return crypto.toBase64('foobar')", "Zm9vYmFy"},
        {"return crypto.fromBase64('Zm9vYmFy')", "foobar"},
        {"return crypto.toBase64(''), crypto.fromBase64('')", "|"},
        {"return select('#', crypto.fromBase64('!!!!'))", "0"},
        {"return crypto.to_hex('\\45\\231')", "2DE7"},
        {"return crypto.from_hex('2de7') == '\\45\\231'", "true"},
        {"return select('#', crypto.from_hex('1')), select('#', crypto.from_hex('0G'))", "0|0"},
        {"return crypto.to_hex(123)", "313233"},
        {"return crypto.sum_md5('abc')", "900150983CD24FB0D6963F7D28E17F72"},
        {"return crypto.sum_md5('abc', 0)", "900150983CD24FB0D6963F7D28E17F72"},
        {"return crypto.sum_md5('abc', nil)", "900150983CD24FB0D6963F7D28E17F72"},
        {"return crypto.to_hex(crypto.sum_md5('abc', false))", "900150983CD24FB0D6963F7D28E17F72"},
        {"return #crypto.sum_sha256('abc', false), #crypto.sum_sha256('abc')", "32|64"},
        {"return crypto.aesCbcEncrypt('0123456789', 'x')", "nil|key size 80 bits not supported"},
        {"local c = crypto.aesCbcEncrypt(('k'):rep(16), ('d'):rep(16)) return #c, crypto.aesCbcDecrypt(('k'):rep(16), c)",
         "32|dddddddddddddddd"},
        {"local r, m = crypto.rsaEncrypt('x', 'y') return r, m:sub(1, 37)", "nil|ERROR: Could not load PUBLIC KEY!  PE"},
        {"return crypto.RSA_PKCS1_PADDING, crypto.RSA_SSLV23_PADDING, crypto.RSA_NO_PADDING, "
         "crypto.RSA_PKCS1_OAEP_PADDING, crypto.RSA_X931_PADDING",
         "1|2|3|4|5"},
        // pairs lists the ten functions and the five constants, with their values.
        {"local n = 0 for k in pairs(crypto) do n = n + 1 end return n", "15"},
        {"for k, v in pairs(crypto) do if k == 'RSA_NO_PADDING' then return v end end", "3"},
        {"crypto.RSA_NO_PADDING = 7", "error: test:1: property 'module<crypto>.RSA_NO_PADDING' is read-only"},
        {"return crypto.RSA_NO_PADDING", "3"},
    };
    for (auto [code, expected] : cases)
        EXPECT_EQ(lua.run(code), expected) << code;
}

TEST_F(CryptoLua, ArgumentChecksRaiseLuaErrors) {
    // Covers a wrong type, missing arguments and a padding that is not an integer. The common
    // prefix stops before the argument's number, which differs between the cases.
    for (const char* code : {"crypto.toBase64({})", "crypto.sum_md5()", "crypto.aesCbcEncrypt('k')",
                             "crypto.rsaEncrypt('k', 'd', 1.5)", "crypto.rsaDecrypt('k', 'd', 'x')"}) {
        std::string result = lua.run(code);
        EXPECT_TRUE(startsWith(result, "error: test:1: bad argument #")) << code << " -> " << result;
    }
}

}  // namespace
