#include "net/remote_config/config_file.h"

#include "net/update/update_crypto.h"
#include "script/crypto.h"

namespace vek {
namespace {

class Reader {
public:
    explicit Reader(std::string_view bytes) : _bytes(bytes) {}
    bool atEnd() const { return _at >= _bytes.size(); }
    // False when fewer than `count` bytes are left (reading then stops).
    bool integer(size_t count, uint64_t& value) {
        if (_bytes.size() - _at < count)
            return false;
        value = 0;
        for (size_t i = 0; i < count; ++i)
            value |= static_cast<uint64_t>(static_cast<uint8_t>(_bytes[_at + i])) << (8 * i);
        _at += count;
        return true;
    }
    enum class Text { Read, End, Overrun };
    Text text(std::string& out) {
        uint64_t count = 0;
        if (!integer(2, count))
            return Text::End;
        if (_bytes.size() - _at < count)
            return Text::Overrun;
        out.assign(_bytes.substr(_at, count));
        _at += count;
        return Text::Read;
    }

private:
    std::string_view _bytes;
    size_t _at = 0;
};

void putInteger(std::string& out, uint64_t value, size_t count) {
    for (size_t i = 0; i < count; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

void putText(std::string& out, const std::string& text) {
    putInteger(out, text.size() & 0xFFFF, 2);
    out += text.substr(0, 0xFFFF);
}

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = line.find(';', start);
        fields.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return fields;
        start = at + 1;
    }
}

}  // namespace

std::vector<std::string> splitConfigLines(std::string_view text) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            lines.back().push_back(c);
            continue;
        }
        // CR LF and LF CR are one break.
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c)
            ++i;
        lines.emplace_back();
    }
    return lines;
}

std::optional<ConfigPayload> readConfigPayload(std::string_view bytes) {
    ConfigPayload payload;
    Reader reader(bytes);
    uint64_t value = 0;
    if (!reader.integer(2, value))
        return payload;
    switch (reader.text(payload.signature)) {
        case Reader::Text::Overrun: return std::nullopt;
        case Reader::Text::End: return payload;
        case Reader::Text::Read: break;
    }
    if (!reader.integer(2, value))
        return payload;
    if (!reader.integer(4, value))
        return payload;
    payload.number = static_cast<uint32_t>(value);
    if (!reader.integer(2, value))
        return payload;
    payload.configId = static_cast<uint16_t>(value);
    for (std::string* text : {&payload.script, &payload.trailer}) {
        switch (reader.text(*text)) {
            case Reader::Text::Overrun: return std::nullopt;
            case Reader::Text::End: return payload;
            case Reader::Text::Read: break;
        }
    }
    return payload;
}

std::string signedConfigMessage(const ConfigPayload& payload) {
    std::string message;
    putInteger(message, 1, 2);
    putInteger(message, payload.number, 4);
    putInteger(message, payload.configId, 2);
    putInteger(message, payload.script.size() & 0xFFFF, 2);
    message += payload.script;
    return message;
}

std::string writeConfigPayload(const ConfigPayload& payload) {
    std::string out;
    putInteger(out, 0, 2);
    putText(out, payload.signature);
    putInteger(out, 0, 2);
    putInteger(out, payload.number, 4);
    putInteger(out, payload.configId, 2);
    putText(out, payload.script);
    putText(out, payload.trailer);
    return out;
}

namespace {

// Sets the refusal's reason (when asked for) and refuses.
std::optional<ConfigPayload> refuse(std::string* refusal, std::string reason) {
    if (refusal)
        *refusal = std::move(reason);
    return std::nullopt;
}

}  // namespace

std::optional<ConfigPayload> checkConfigFile(std::string_view file, const ConfigCheck& check, std::string* refusal) {
    if (refusal)
        refusal->clear();
    const std::vector<std::string> lines = splitConfigLines(file);
    if (lines.size() < 2)
        return refuse(refusal, "fewer than two lines");
    const std::vector<std::string> fields = splitFields(lines[0]);
    if (fields.size() < 2)
        return refuse(refusal, "line 1 holds no number and configuration id");
    const unsigned long number = std::stoul(fields[0]);
    if (number <= check.appliedNumber)
        return std::nullopt;  // nothing newer: no refusal
    const unsigned long id = std::stoul(fields[1]);
    if (id != check.configId)
        return refuse(refusal, "it is for configuration id " + std::to_string(id) + ", this terminal takes " +
                                   std::to_string(check.configId));
    std::optional<std::string> bytes = crypto::fromHex(lines[1]);
    if (!bytes)
        return refuse(refusal, "line 2 is no hexadecimal text");
    if (!bytes->empty() && bytes->size() % 8 == 0)
        decipherConfigPayload(*bytes, check.cipher);
    std::optional<ConfigPayload> payload = readConfigPayload(*bytes);
    if (!payload)
        return refuse(refusal, "the payload does not read");
    if (payload->number <= check.appliedNumber)
        return refuse(refusal, "the payload's number " + std::to_string(payload->number) +
                                   " is not above the applied " + std::to_string(check.appliedNumber));
    if (payload->configId != check.configId)
        return refuse(refusal, "the payload is for configuration id " + std::to_string(payload->configId));
    try {
        if (check.publicKey.empty())
            return refuse(refusal, "the update key cannot be read");
        if (!rsaVerify(sha256(signedConfigMessage(*payload), false), payload->signature, false, check.publicKey))
            return refuse(refusal, "its signature does not hold");
    } catch (const std::exception&) {
        return refuse(refusal, "its signature cannot be checked");
    }
    return payload;
}

ConfigVerdict judgeConfigFile(std::string_view file, const ConfigCheck& check) {
    ConfigVerdict verdict;
    try {
        verdict.payload = checkConfigFile(file, check, &verdict.refusal);
    } catch (const std::exception&) {
        verdict.refusal = "line 1's number or configuration id is no number";
    }
    return verdict;
}

}  // namespace vek
