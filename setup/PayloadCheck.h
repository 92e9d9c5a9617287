#pragma once
// What an installation will write, learnt before it writes anything: the
// archive decoded whole with every CRC checked, the files it puts into the
// installation folder and the folders it makes there.
#include <cstdint>
#include <string>
#include <vector>

namespace mx::setup {

struct TPayloadFile {
    std::string path;       // the output name, as the component composes it
    std::uint64_t size = 0; // bytes it holds once written
    bool existed = false;   // a file of that name is there already (and will be replaced)
};

struct TPayload {
    enum class Verdict { Whole, Missing, Damaged };
    Verdict verdict = Verdict::Whole;
    // For a damaged archive: the first entry that failed and why.
    std::string problem;
    // The files the run writes; settings files that exist already are left
    // out, as the run keeps them.
    std::vector<TPayloadFile> files;
    // Folders below the installation folder the run makes, parents first.
    std::vector<std::string> folders;
    // What the files written take on a disk, each rounded up to whole clusters.
    std::uint64_t diskBytes = 0;
    // What the product's files hold once installed, kept settings included.
    std::uint64_t bytes = 0;
};

TPayload CheckPayload(const std::string& archiveFile, const std::string& installFolder);

} // namespace mx::setup
