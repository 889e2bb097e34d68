/*
 * Finds setting reads by scanning source text, with no real C++ parser behind it. findSettingReads
 * hands the files to a Finder, which blanks the comments, takes the key names from the key
 * reader's table, then walks the calls of the getters in the files that use the store. The first
 * argument of a call is sorted by its form, and constants and helper parameters are followed to
 * the text behind them. What cannot be followed is kept as a fault, so the caller can tell an
 * incomplete result from a complete one. productSources gathers the files for such a run from
 * disk.
 */
#include "setting_reads.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace settings_check {
namespace {

// Matched as whole words by callsOf, so getBoolOpt needs its own entry beside getBool; a getter
// left out here has its reads go unnoticed, without a fault.
const std::set<std::string> kGetters = {"getInt", "getBool", "getBoolOpt", "getFloat", "getString", "has", "getType"};

// The store's own files: the getters' definitions and the hidden-name
// machinery, which reads only the names the store is made with.
const std::set<std::string> kStoreFiles = {"base/vek_params.h", "base/vek_params.cpp"};

// The cast matters: std::isalnum is undefined for a negative value, which a byte above 127 can be
// where char is signed.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // A text of blanks only has no first character to keep; substr from npos would throw.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The text with every comment turned into blanks (line feeds kept), texts
// and characters left as they are.
std::string withoutComments(const std::string& text) {
    // The copy keeps the length and the line feeds of the source, so an offset found in it gives
    // the same line in the file itself.
    std::string out = text;
    size_t i = 0;
    const auto blank = [&out](size_t from, size_t to) {
        for (size_t k = from; k < to && k < out.size(); ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            const size_t end = text.find('\n', i);
            blank(i, end == std::string::npos ? text.size() : end);
            i = end == std::string::npos ? text.size() : end;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? text.size() : end + 2;
            blank(i, stop);
            i = stop;
        } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' && (i == 0 || !isWordChar(text[i - 1]))) {
            const size_t open = text.find('(', i + 2);
            if (open == std::string::npos)
                return out;
            // A raw text ends only at its own delimiter: for R"re(...)re" the closing text built
            // here is )re". Quotes and slashes before it are plain content and must not start a
            // text or a comment.
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const size_t end = text.find(close, open);
            i = end == std::string::npos ? text.size() : end + close.size();
        } else if (c == '"' || (c == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
            // A quote behind a hex digit is a digit separator, as in 1'000, and does not get here.
            // A backslash skips the character after it, so \" does not end the text; a line feed
            // does, which keeps an unpaired quote from swallowing the following lines.
            size_t k = i + 1;
            while (k < text.size() && text[k] != c && text[k] != '\n')
                k += text[k] == '\\' ? 2 : 1;
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The arguments of the call whose "(" is at `open`, each trimmed; nothing
// when the call does not close.
std::optional<std::vector<std::string>> callArguments(const std::string& text, size_t open) {
    std::vector<std::string> arguments;
    std::string current;
    // Brackets open inside the call. A comma parts arguments only at depth 0, so ("a,b", f(1, 2))
    // gives two arguments: "a,b" and f(1, 2).
    int depth = 0;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            size_t k = i + 1;
            while (k < text.size() && text[k] != c)
                k += text[k] == '\\' ? 2 : 1;
            // Quoted text is copied whole, quotes included, so that commas and brackets in it do
            // not count; namedBy needs the quotes to tell a name from an identifier.
            current += text.substr(i, k + 1 - i);
            i = k;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) {
                // An empty pair of brackets gives no arguments rather than one empty one, while an
                // empty piece after a comma is kept so that positions stay right.
                if (!trimmed(current).empty() || !arguments.empty())
                    arguments.push_back(trimmed(current));
                return arguments;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            arguments.push_back(trimmed(current));
            current.clear();
            continue;
        }
        current += c;
    }
    return std::nullopt;
}

// A word followed by "(" is all that callsOf looks for, so the head of a function's definition
// comes out as a Call too; readHelperCalls has to sort that one out.
struct Call {
    std::string function;
    size_t at = 0;  // where its name begins
    std::vector<std::string> arguments;
};

// Every call of one of `names` in the text.
std::vector<Call> callsOf(const std::string& text, const std::set<std::string>& names) {
    std::vector<Call> calls;
    size_t i = 0;
    while (i < text.size()) {
        // Quoted text is stepped over, so a getter's name written inside a text is not taken for a
        // read.
        if (text[i] == '"' || (text[i] == '\'' && (i == 0 || !isWordChar(text[i - 1])))) {
            size_t k = i + 1;
            while (k < text.size() && text[k] != text[i] && text[k] != '\n')
                k += text[k] == '\\' ? 2 : 1;
            i = k + 1;
            continue;
        }
        // Only the beginning of a word is tried, so a longer name that ends in a getter's name
        // does not match.
        if (!isWordChar(text[i]) || (i > 0 && isWordChar(text[i - 1]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && isWordChar(text[end]))
            ++end;
        const std::string word = text.substr(i, end - i);
        size_t open = end;
        while (open < text.size() && (text[open] == ' ' || text[open] == '\t'))
            ++open;
        if (names.count(word) && open < text.size() && text[open] == '(')
            if (const auto arguments = callArguments(text, open))
                calls.push_back({word, i, *arguments});
        // Goes on right behind the name and not behind the call, so that calls nested in the
        // arguments are found as well.
        i = end;
    }
    return calls;
}

int lineOf(const std::string& text, size_t at) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// How an argument names a setting.
struct Named {
    enum Kind { Name, Family, Identifier, Other } kind = Other;
    std::string text;  // the name, the family's prefix or the identifier
};

// Sorts an argument by its form alone. "ping_ms" in quotes is a Name, "main1_" + n is a Family
// with the text main1_, and base::kName is an Identifier cut down to kName, since both constants
// and parameters are looked up without their scope. A text with a backslash in it matches neither
// of the first two forms.
Named namedBy(const std::string& argument) {
    static const std::regex literal(R"re(^"([^"\\]*)"$)re");
    static const std::regex family(R"re(^"([^"\\]*)"\s*\+)re");
    static const std::regex identifier(R"re(^(?:\w+::)*(\w+)$)re");
    std::smatch m;
    if (std::regex_match(argument, m, literal))
        return {Named::Name, m[1]};
    if (std::regex_search(argument, m, family))
        return {Named::Family, m[1]};
    if (std::regex_match(argument, m, identifier))
        return {Named::Identifier, m[1]};
    return {Named::Other, argument};
}

// The text a constant of the sources is defined with.
std::optional<std::string> constantText(const std::map<std::string, std::string>& texts, const std::string& name) {
    // The name can go into the pattern unescaped because namedBy gives identifiers of word
    // characters only. The definition must be one text closed by a semicolon, with or without []
    // behind the name; if several files define the name, the first by path wins.
    const std::regex definition(R"re(\b(?:constexpr|const)\b[^;=\n]*\b)re" + name +
                                R"re(\s*(?:\[\s*\])?\s*=\s*"([^"\\]*)"\s*;)re");
    for (const auto& [path, text] : texts) {
        std::smatch m;
        if (std::regex_search(text, m, definition))
            return m[1];
    }
    return std::nullopt;
}

// The function whose definition holds `at` (its head begins at column 0, as
// this tree writes every function outside a class): its name, its
// parameters' names and where its head begins.
struct Enclosing {
    std::string name;
    std::vector<std::string> parameters;
    size_t at = 0;
};

// The names of a parameter list's parameters ("const char* name, int d = 1"
// gives name and d).
std::vector<std::string> parameterNames(const std::string& list) {
    // One piece is kept for each position, even when a parameter has no name, because the index of
    // a name in the result is used as the index of the argument in the helper's calls. Commas
    // inside round or angle brackets, as in std::map<int, int>, do not part the list.
    std::vector<std::string> pieces(1);
    int depth = 0;
    for (const char c : list) {
        if (c == '(' || c == '<')
            ++depth;
        else if (c == ')' || c == '>')
            --depth;
        if (c == ',' && depth == 0)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    std::vector<std::string> names;
    for (const std::string& piece : pieces) {
        // The default value is cut off first, so that the last word left is the parameter's name:
        // "int d = 1" becomes "int d" and gives d.
        const std::string declared = trimmed(piece.substr(0, piece.find('=')));
        size_t start = declared.size();
        while (start > 0 && isWordChar(declared[start - 1]))
            --start;
        names.push_back(declared.substr(start));
    }
    return names;
}

// Walks back line by line to one that starts with a letter at column 0. Indented lines, closing
// braces and namespace lines are passed over; if no line fits, the head is sought from the start
// of the text.
std::optional<Enclosing> enclosingFunction(const std::string& text, size_t at) {
    static const std::regex head(R"re((\w+)\s*\(([^{;]*)\)\s*(?:const\s*)?(?:noexcept\s*)?\{)re");
    // The nearest line before the read that begins at column 0 with a word.
    size_t begin = text.rfind('\n', at);
    while (begin != std::string::npos) {
        if (begin + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[begin + 1])) &&
            text.compare(begin + 1, 9, "namespace") != 0)
            break;
        begin = begin == 0 ? std::string::npos : text.rfind('\n', begin - 1);
    }
    begin = begin == std::string::npos ? 0 : begin + 1;
    const size_t brace = text.find('{', begin);
    // The read must come after the opening brace, otherwise it stands in the head or outside a
    // body and has no parameters to look up.
    if (brace == std::string::npos || brace > at)
        return std::nullopt;
    // Has to be a named string: the match holds iterators into it, and they are read again when
    // the result is built.
    const std::string headText = text.substr(begin, brace + 1 - begin);
    std::smatch m;
    if (!std::regex_search(headText, m, head))
        return std::nullopt;
    return Enclosing{m[1], parameterNames(m[2]), begin};
}

// One search over one set of files. It keeps references to the files and the settings, which must
// outlive it, and run() moves the result out, so each Finder serves for a single run.
class Finder {
public:
    Finder(const SourceFiles& files, const base::ParamsSettings& settings) : _files(files), _settings(settings) {
        for (const auto& [path, text] : files)
            if (!kStoreFiles.count(path))
                _texts[path] = withoutComments(text);
    }

    // The check whether a file counts needs the source as it was, since a mention of the store in
    // a comment is enough; the reads themselves come from the blanked text.
    SettingReads run() {
        readKeyTable();
        for (const auto& [path, text] : _texts)
            if (readsTheStore(_files.at(path), text))
                readFile(path, text);
        return std::move(_reads);
    }

private:
    // Takes the rows that begin like {"t_key", 4, 32, and keeps their first field. A missing file
    // or a table without such rows is a fault, because an empty set of key names would otherwise
    // look like a valid answer.
    void readKeyTable() {
        const auto found = _texts.find(kKeyReader);
        if (found == _texts.end()) {
            _reads.faults.push_back(std::string(kKeyReader) + ": not found");
            return;
        }
        static const std::regex entry(R"re(\{"(\w+)",\s*\d+,\s*\d+,)re");
        for (std::sregex_iterator it(found->second.begin(), found->second.end(), entry), end; it != end; ++it)
            _reads.keyNames.insert((*it)[1]);
        if (_reads.keyNames.empty())
            _reads.faults.push_back(std::string(kKeyReader) + ": no key settings found in its table");
    }

    // A file that names the store (in its code or its comments), or that
    // reads a setting by a text through whatever it holds the store by.
    static bool readsTheStore(const std::string& source, const std::string& text) {
        if (source.find("VekParams") != std::string::npos)
            return true;
        // Other objects may have getters of the same names, so only a text in first place counts:
        // getFloat(map, "x", 0) or args.has() does not make the file a reader of the store.
        for (const Call& call : callsOf(text, kGetters)) {
            const Named::Kind kind = call.arguments.empty() ? Named::Other : namedBy(call.arguments[0]).kind;
            if (kind == Named::Name || kind == Named::Family)
                return true;
        }
        return false;
    }

    // emplace leaves an existing entry alone, and files are visited in path order, so the path
    // kept is the first one that reads the setting.
    void add(const Named& named, const std::string& path) {
        if (named.kind == Named::Name)
            _reads.names.emplace(named.text, path);
        else if (named.kind == Named::Family)
            _reads.families.emplace(named.text, path);
    }

    void fault(const std::string& path, const std::string& text, size_t at, const std::string& what) {
        _reads.faults.push_back(path + ":" + std::to_string(lineOf(text, at)) + ": " + what);
    }

    // A name, a family or a constant's text; false when the argument is none of them.
    bool addNamed(const std::string& argument, const std::string& path) {
        Named named = namedBy(argument);
        if (named.kind == Named::Identifier) {
            const std::optional<std::string> constant = constantText(_texts, named.text);
            if (!constant)
                return false;
            named = {Named::Name, *constant};
        }
        if (named.kind == Named::Other)
            return false;
        add(named, path);
        return true;
    }

    void readFile(const std::string& path, const std::string& text) {
        for (const Call& call : callsOf(text, kGetters)) {
            const std::string first = call.arguments.empty() ? std::string() : call.arguments[0];
            const Named named = namedBy(first);
            if (named.kind == Named::Name || named.kind == Named::Family) {
                add(named, path);
                continue;
            }
            if (path == kKeyReader && first.ends_with(".name"))
                continue;  // an entry of the key table, read above
            if (named.kind == Named::Identifier) {
                // Parameters are tried before constants, as a parameter hides a constant of the
                // same name. The read inside the helper then names nothing itself; its calls do.
                if (const std::optional<Enclosing> helper = enclosingFunction(text, call.at)) {
                    const auto& names = helper->parameters;
                    const auto parameter = std::find(names.begin(), names.end(), named.text);
                    if (parameter != names.end()) {
                        readHelperCalls(path, text, *helper, static_cast<size_t>(parameter - names.begin()));
                        continue;
                    }
                }
                if (addNamed(first, path))
                    continue;
            }
            fault(path, text, call.at, "cannot name the setting of " + call.function + "(" + first + ")");
        }
        readHiddenNames(path, text);
    }

    // The calls of a helper that reads the setting its parameter names.
    void readHelperCalls(const std::string& path, const std::string& text, const Enclosing& helper, size_t index) {
        // A helper may read the same parameter several times; its calls are gone through once per
        // parameter, so names are not searched again and faults are not reported twice.
        if (!_helpersRead.insert(path + ":" + helper.name + ":" + std::to_string(index)).second)
            return;
        for (const Call& call : callsOf(text, {helper.name})) {
            if (call.at >= helper.at && call.at < text.find('{', helper.at))
                continue;  // its own head
            const std::string argument = index < call.arguments.size() ? call.arguments[index] : std::string();
            // Only one step is followed: a helper called with a parameter of yet another function
            // ends here as a fault, unless a constant has that name. In get(p, "g", 1) with index
            // 1 the setting is g.
            if (!addNamed(argument, path))
                fault(path, text, call.at, "cannot name the setting of " + helper.name + "(..., " + argument + ")");
        }
    }

    void readHiddenNames(const std::string& path, const std::string& text) {
        struct Hidden {
            const char* getter;
            size_t indexArgument;
            const std::string& name;
        };
        const Hidden hidden[] = {
            {"getHiddenLocation", 2, _settings.locationName},
            {"getHiddenString", 0, _settings.hiddenTextName},
            {"getServerUrlTemplate", 0, _settings.urlTemplateName},
        };
        for (const Hidden& h : hidden)
            for (const Call& call : callsOf(text, {h.getter})) {
                _reads.names.emplace(h.name, path);
                // Only a literal 0 or an absent argument stands for the base name alone. A
                // variable may hold another index, so getHiddenString(i) adds the family with the
                // "_" as well.
                const bool first = call.arguments.size() <= h.indexArgument || call.arguments[h.indexArgument] == "0";
                if (!first)
                    _reads.families.emplace(h.name + "_", path);
            }
    }

    const SourceFiles& _files;
    const base::ParamsSettings& _settings;
    std::map<std::string, std::string> _texts;
    std::set<std::string> _helpersRead;
    SettingReads _reads;
};

}  // namespace

// Binary mode keeps the bytes as they are on disk, without line-end conversion.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

SettingReads findSettingReads(const SourceFiles& files, const base::ParamsSettings& settings) {
    return Finder(files, settings).run();
}

// The folder list is taken from the set(VEK_FOLDERS ...) call and split at blanks and line feeds;
// words that are not directories below `top` are skipped. Without that call it throws, so an
// unreadable list does not pass for a tree without reads.
SourceFiles productSources(const std::filesystem::path& top) {
    const std::string cmake = fileText(top / "CMakeLists.txt");
    std::smatch m;
    if (!std::regex_search(cmake, m, std::regex(R"re(set\(VEK_FOLDERS\s+([^)]*)\))re")))
        throw std::runtime_error("no set(VEK_FOLDERS ...) in the root CMakeLists.txt");
    std::istringstream folders(m[1].str());
    SourceFiles files;
    std::string folder;
    while (folders >> folder) {
        if (!std::filesystem::is_directory(top / folder))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
                continue;
            // Forward slashes on every platform, so that the paths compare equal to kKeyReader and
            // kStoreFiles.
            const std::string path = std::filesystem::relative(entry.path(), top).generic_string();
            if (!kStoreFiles.count(path))
                files.emplace(path, fileText(entry.path()));
        }
    }
    return files;
}

}  // namespace settings_check
