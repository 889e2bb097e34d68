#pragma once
// A name the bundle does not hold: what a lookup throws after its log line
// ("resource '…' not found"), and the same miss named by the script's call
// that asked for it, so that the error alone says what was missing and where
// it was asked for.
#include <stdexcept>
#include <string>

namespace bundle {

class MissingResource : public std::logic_error {
public:
    // "resource 'art/ship.png?1010?1?0?' not found": the full name looked for.
    explicit MissingResource(const std::string& lookedFor)
        : std::logic_error(text(lookedFor)), _lookedFor(lookedFor) {}
    // The same with the call in front: "oxy.ResAnim(\"/art/ship.png\"): resource '…' not found".
    MissingResource(const std::string& lookedFor, const std::string& call)
        : std::logic_error(call + ": " + text(lookedFor)), _lookedFor(lookedFor) {}

    const std::string& lookedFor() const { return _lookedFor; }

private:
    static std::string text(const std::string& lookedFor) { return "resource '" + lookedFor + "' not found"; }
    std::string _lookedFor;
};

// A call of a name as a script writes it: `oxy.ResAnim("/art/ship.png")`,
// with `more` arguments after the name (", true").
inline std::string callOfName(const std::string& function, const std::string& name, const std::string& more = "") {
    return function + "(\"" + name + "\"" + more + ")";
}

// Runs body() and returns what it returns; a miss leaving it leaves again
// named by `call`, as the script wrote it (`oxy.ResSound("/sounds/bet.")`).
template <class Body>
decltype(auto) namingTheCall(const std::string& call, Body&& body) {
    try {
        return body();
    } catch (const MissingResource& missing) {
        throw MissingResource(missing.lookedFor(), call);
    }
}

}  // namespace bundle
