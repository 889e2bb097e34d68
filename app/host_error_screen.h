#pragma once
// A developer's run (`show_errors`, which scripts/run sets and `build`
// "debug" implies) shows an error
// that no script caught in the window, instead of building the world again
// as a cabinet does: the error's message with its file and line, and the
// traceback, on a screen of its own over the emptied stage, until the game
// is published again in the working folder (its "publication.files" is
// written anew) or the terminal is ended (Left-Ctrl+F12, the window's
// close, the operator's stop). Main thread only.
#include <string>

namespace host {

constexpr const char* kErrorScreenTitle = "The game stopped with an error";

// Whether the run shows its errors: the setting `show_errors`, by default
// true in the debug mode (`build` "debug") alone.
bool showsErrors();

// Shows the error until the game is published again (true: the world is
// to be built again) or the terminal is to end (false). The world has been
// released before.
bool showErrorUntilPublished(const std::string& error);

// The error on the screen now, "" while none is (for the process tests'
// probe, which reads it back).
const std::string& shownError();

}  // namespace host
