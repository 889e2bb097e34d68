#pragma once
// The error line the sound code writes when the audio library refuses
// something: the format carries one "%s" for the library's own error text.
namespace engine::sound {

// Formats the text and writes it as an engine error line ("error: ...").
// The formats end in a line end of their own; the error line ends the line
// itself, so that one is dropped rather than leaving an empty line behind.
// Throws std::runtime_error("Error during formatting.") when the text
// cannot be formatted.
void logFormattedError(const char* format, const char* argument);

}  // namespace engine::sound
