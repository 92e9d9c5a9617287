/*
 * Builds a folded key for an output name and compares keys by path prefix, so that entries whose
 * names may meet on disk can be held apart.
 */
#include "mxunzip/NameConflicts.h"

namespace mx::unzip {

std::string ConflictKey(const std::string& outputName) {
    std::string key;
    key.reserve(outputName.size());
    std::size_t componentStart = 0;
    auto endComponent = [&] {
        // Only the current component's tail is trimmed, because componentStart keeps the separator
        // before it. Example: "Docs. /a.txt " gives "DOCS\A.TXT".
        while (key.size() > componentStart && (key.back() == '.' || key.back() == ' '))
            key.pop_back();
    };
    for (char c : outputName) {
        if (c == '\\' || c == '/') {
            endComponent();
            key += '\\';
            componentStart = key.size();
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        if (b >= 'a' && b <= 'z')
            key += static_cast<char>(b - 'a' + 'A');
        else if (b >= 0x80)
            key += '\x80';
        else
            key += c;
    }
    endComponent();
    return key;
}

bool NamesConflict(const std::string& a, const std::string& b) {
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    if (longer.compare(0, shorter.size(), shorter) != 0) return false;
    // A prefix conflicts only at a component boundary: "A" meets "A\B" but not "AB".
    return longer.size() == shorter.size() || longer[shorter.size()] == '\\' ||
           (!shorter.empty() && shorter.back() == '\\');
}

bool NeedsBarrier(const std::string& outputName) { return outputName.find('~') != std::string::npos; }

} // namespace mx::unzip
