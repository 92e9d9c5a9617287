#include "archive/ZipCommon.h"

namespace mx::archive {

void TZipCommon::ComposeOutputName(const std::string& stored) {
    if (stored.empty()) {
        OutputName.clear();
        return;
    }
    OutputName = ExtractDir() + stored;
}

} // namespace mx::archive
