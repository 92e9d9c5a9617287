/*
 * Keeps the component's file specification and answers two questions about it. SetFileSpec cleans
 * a caller's list into fileSpec_. MatchesFileSpec then tests entry names against those specs, and
 * FileSpecHasWildcards says whether a list calls for scanning the whole directory.
 */
#include <algorithm>

#include "archive/Wildcard.h"
#include "archive/ZipCommon.h"
#include "platform/PathParts.h"

namespace mx::archive {

void TZipCommon::SetFileSpec(TStringList& list) {
    // A specification names files, never folders: only its file part is kept.
    std::erase_if(list, [](const std::string& s) { return s.empty(); });
    for (auto& spec : list) {
        std::replace(spec.begin(), spec.end(), '/', '\\');
        spec = platform::FilePart(spec);
    }
    fileSpec_ = list;
}

bool TZipCommon::MatchesFileSpec(const std::string& name) const {
    // One matching spec is enough, and an empty list matches nothing.
    return std::any_of(fileSpec_.begin(), fileSpec_.end(),
                       [&name](const std::string& spec) { return MatchWildcard(spec, name); });
}

bool TZipCommon::FileSpecHasWildcards(const TStringList& list) const {
    // Several specs count as a wildcard run only when there are more of them than entries already
    // counted in FileList; for example, 3 specs with Count 2 give true.
    if (list.size() > 1) return static_cast<std::int32_t>(list.size()) > FileList.Count;
    // A single spec counts only when it holds "*", and an empty list gives false.
    return list.size() == 1 && list[0].find('*') != std::string::npos;
}

} // namespace mx::archive
