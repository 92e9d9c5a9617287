#include <algorithm>

#include "archive/ZipCommon.h"

namespace mx::archive {

void TZipCommon::SetFileSpec(TStringList& list) {
    // A specification names files, never folders: only its file part is kept.
    std::erase_if(list, [](const std::string& s) { return s.empty(); });
    for (auto& spec : list) {
        std::replace(spec.begin(), spec.end(), '/', '\\');
        auto cut = spec.find_last_of("\\:");
        if (cut != std::string::npos) spec.erase(0, cut + 1);
    }
    fileSpec_ = list;
}

void TZipCommon::SetExtractDir(const std::string& value) {
    if (!value.empty()) {
        extractDir_ = value;
        std::replace(extractDir_.begin(), extractDir_.end(), '/', '\\');
        if (extractDir_.back() != '\\') extractDir_ += '\\';
    } else if (!archiveFile_.empty()) {
        auto cut = archiveFile_.find_last_of("\\:");
        extractDir_ = cut == std::string::npos ? std::string() : archiveFile_.substr(0, cut + 1);
    } else {
        extractDir_.clear();
    }
}

} // namespace mx::archive
