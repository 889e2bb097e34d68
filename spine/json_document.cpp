/*
 * Parses JSON text into the document itself: the reader sends its events to this object, whose
 * counting handlers stop the parse once nesting passes the limit.
 */
#include "spine/json_document.h"

namespace spine {

bool SkeletonJsonDocument::parse(std::string_view text, std::string& error) {
    rapidjson::MemoryStream memory(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    rapidjson::Reader reader;
    rapidjson::ParseResult result;
    _depth = 0;
    auto generate = [&](rapidjson::Document&) {
        result = reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag>(stream, *this);
        return !result.IsError();
    };
    Populate(generate);
    if (!result.IsError())
        return true;
    // A refused StartObject or StartArray ends the parse with the count left at 65, so a count
    // above the limit tells this failure from a syntax error.
    error = std::string("JSON error at ") + std::to_string(result.Offset()) + ": " +
            (_depth > kMaxJsonDepth ? "arrays and objects nested deeper than " + std::to_string(kMaxJsonDepth)
                                    : std::string(rapidjson::GetParseError_En(result.Code())));
    return false;
}

}  // namespace spine
