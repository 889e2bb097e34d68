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
//
// The settings file is written here, not by the library, whose writer
// truncates the file and then writes it (a full disk left it empty): it is
// replaced whole (engine/fs/replaced_file.h), when the library asks for a
// save (a change, after its delay) and when the context ends, so that a
// failed write leaves the old file. The library's own file name stays
// empty for that reason.
struct ImGuiContext;

namespace engine::imgui {

inline constexpr const char* kSettingsFile = "imgui.ini";
inline constexpr const char* kLogFile = "imgui_log.txt";

// Points the context's file names there (again after a change of the data
// folder).
void placeSettingsFiles(ImGuiContext& context);

// The settings file placeSettingsFiles gave the context; null for none.
const char* settingsFileOf(const ImGuiContext& context);

// Replaces the file at `path` with the current context's settings; false,
// logged, with the old file left as it was, when that failed.
bool saveSettingsFile(const char* path);

// Reads the settings file at `path` into the current context; a missing
// file changes nothing, and the context's own settings file that is there
// but cannot be read leaves its settings in memory only (never saved over
// that file). The library's own reader takes an empty
// file (one cut short by a stop mid-write, or made by another process) for
// a text without its end and reads past its buffer.
void loadSettingsFile(const char* path);

// Before a context's first frame: its settings file read as above, so that
// the frame start does not read it with the library's reader.
void loadSettingsBeforeFirstFrame();

}  // namespace engine::imgui
