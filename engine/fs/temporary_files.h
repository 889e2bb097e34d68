#pragma once
// The one shape of the temporary file through which every writer of the
// data folder replaces a file (the accounting image, the game-data slots,
// the scripts' images, side files and store, the loader's cache, the
// shader cache, a staged update, the remote configuration): beside the
// file, "." + its name + "." + six characters of mkostemp's alphabet
// (letters and digits). A crash between the temporary's creation and its
// rename leaves it behind; since every writer names its temporaries so,
// the next start can clear a folder of them without knowing which files
// were being written. Folders are given with their trailing "/" ("" is the
// current directory).
#include <functional>
#include <string>
#include <string_view>

namespace engine::file {

// mkostemp's template for a temporary of `name` in `folder`:
// folder + "." + name + ".XXXXXX".
std::string temporaryTemplate(const std::string& folder, const std::string& name);

// A temporary name of `name` with six characters drawn at random, for a
// writer that creates the file itself (exclusively, as mkostemp does).
std::string randomTemporaryName(const std::string& name);

// Whether a file name (no folder) has the shape of a temporary file: of any
// name, or of `name`.
bool isTemporaryName(std::string_view fileName);
bool isTemporaryNameOf(std::string_view fileName, std::string_view name);

// Removes from the folder every regular file whose name has the shape of a
// temporary (of any name, or of `name`); folders, symbolic links and every
// other name are kept, and nothing below the folder is looked at. Only
// while no writer of the folder can be under way: a writer's temporary is
// removed with the others. A missing folder is no error.
void removeTemporaries(const std::string& folder);
void removeTemporariesOf(const std::string& folder, const std::string& name);
// removeTemporaries, keeping the temporaries of each name for which `kept`
// is true (a file another process is writing now).
void removeTemporariesBut(const std::string& folder, const std::function<bool(std::string_view name)>& kept);

}  // namespace engine::file
