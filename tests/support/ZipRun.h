#pragma once
// One run of the component over an archive written to a scratch folder, seen
// by an owner that records every event: the set-up the driver's, the
// passwords', the faults' and the hostile archives' tests share.
#include <string>
#include <vector>

#include "archive/UnZIP.h"
#include "tests/support/RecordingOwner.h"
#include "tests/support/TempFolder.h"

namespace mx::test {

struct ZipRun {
    TempFolder dir;
    archive::TUnZIP z;
    RecordingOwner owner;

    // Writes the archive below the folder and points the component at it with
    // FileSpec "*.*" and the target folder extractDir (below the folder too).
    void Prepare(const std::string& archiveBytes, const std::string& archiveName = "a.zip",
                 const std::string& extractDir = "out");
    // Assigns the owner's handlers and extracts; the journal so far.
    std::vector<std::string> Extract();

    std::string ArchivePath() const { return dir / archiveName_; }
    // The target folder with a final "\": the journal's names are relative to it.
    std::string Target() const;
    std::string Out(const std::string& name) const { return TempFolder::ReadWholeFile(Target() + name); }
    bool Exists(const std::string& name) const;

private:
    std::string archiveName_ = "a.zip";
    std::string extractDir_ = "out";
};

} // namespace mx::test
