/*
 * Writes the archive into the scratch folder, aims the component at it and extracts with the
 * recording owner attached. Prepare stores the names that ArchivePath, Target and Exists build on.
 */
#include "tests/support/ZipRun.h"

#include "platform/FileSystem.h"

namespace mx::test {

void ZipRun::Prepare(const std::string& archiveBytes, const std::string& archiveName, const std::string& extractDir) {
    archiveName_ = archiveName;
    extractDir_ = extractDir;
    dir.WriteFile(archiveName, archiveBytes);
    z.SetArchiveFile(ArchivePath());
    z.SetExtractDir(dir / extractDir);
    z.SetFileSpec(archive::TStringList{"*.*"});
}

std::vector<std::string> ZipRun::Extract() {
    owner.Attach(z, Target());
    z.ExtractFiles();
    return owner.journal;
}

std::string ZipRun::Target() const {
    std::string target = dir / extractDir_;
    // The "\" is added only when missing, so journal names and Exists join to the folder without
    // doubling it.
    if (target.back() != '\\') target += '\\';
    return target;
}

bool ZipRun::Exists(const std::string& name) const { return platform::FindFirstExists(Target() + name); }

} // namespace mx::test
