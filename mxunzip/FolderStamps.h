#pragma once
// The folders of folder entries, as mxunzip makes them once every file is
// written: with their stored dates (which writing a file into a folder
// changes) and, where the host keeps them, the Unix permissions they were
// stored with (a folder without write permission takes no files).
#include <string>
#include <vector>

#include "archive/ArchiveEntry.h"

namespace mx::unzip {

struct FolderEntry {
    std::string path; // in the program's form, no final "\"
    archive::ArchiveEntry entry;
};

// Makes the folder with its missing parents; false where it cannot be had.
bool MakeFolder(const std::string& path);
// Dates (where dates) and marks each folder, the deepest first: a folder
// stored without write or search permission is marked only once nothing
// below it is to be touched.
void StampFolders(std::vector<FolderEntry>& folders, bool dates);

} // namespace mx::unzip
