#pragma once
// Where a context keeps the files the library writes by itself: the window
// settings ("imgui.ini": places, sizes, collapsed windows, kept across
// restarts) and the default log of LogToFile ("imgui_log.txt"). They live in
// the terminal's writable data folder, beside the accounting memory, and
// never in the working folder: that is the published game's, which the next
// publication replaces and refuses while it holds a file no publication
// writes. Without a data folder other than the working folder (none set up,
// or SDL gave none), the settings live in memory only and LogToFile without
// a file name writes nothing.
struct ImGuiIO;

namespace engine::imgui {

inline constexpr const char* kSettingsFile = "imgui.ini";
inline constexpr const char* kLogFile = "imgui_log.txt";

// Points the IO's file names there.
void placeSettingsFiles(ImGuiIO& io);

// Reads the settings file at `path` into the current context; a missing
// file changes nothing, and the context's own settings file that is there
// but cannot be read leaves its settings in memory only (no file name), so
// that they are never saved over it. The library's own reader takes an empty
// file (one cut short by a stop mid-write, or made by another process) for
// a text without its end and reads past its buffer.
void loadSettingsFile(const char* path);

// Before a context's first frame: its settings file read as above, so that
// the frame start does not read it with the library's reader.
void loadSettingsBeforeFirstFrame();

}  // namespace engine::imgui
