// mx_legacyzip: writes a ZIP archive whose entries use one of the legacy
// methods, for tests and for comparing extractors.
//
//   mx_legacyzip [-p password] [-c clearEvery] METHOD archive.zip file...
//
// METHOD: store, shrink, reduce1 to reduce4, implode (4 KB, two trees),
// implode-8k, implode-3t, implode-8k-3t. Entries are named after the files'
// last path component.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/legacyzip/LegacyZipWriter.h"

namespace {

// Looks the name up in the table and sets the method and both implode flags from the matching row,
// so a row that is not an implode method leaves both flags false. An unknown name returns false
// and leaves the entry untouched.
bool ParseMethod(const std::string& name, mx::legacyzip::EntrySpec& entry) {
    struct Row {
        const char* name;
        std::uint16_t method;
        bool bigDictionary;
        bool literalTree;
    };
    static const Row kRows[] = {
        {"store", 0, false, false},       {"shrink", 1, false, false},    {"reduce1", 2, false, false},
        {"reduce2", 3, false, false},     {"reduce3", 4, false, false},   {"reduce4", 5, false, false},
        {"implode", 6, false, false},     {"implode-8k", 6, true, false}, {"implode-3t", 6, false, true},
        {"implode-8k-3t", 6, true, true},
    };
    for (const Row& r : kRows) {
        if (name == r.name) {
            entry.method = r.method;
            entry.implode = {r.bigDictionary, r.literalTree};
            return true;
        }
    }
    return false;
}

int Usage() {
    std::fprintf(stderr, "usage: mx_legacyzip [-p password] [-c clearEvery] "
                         "store|shrink|reduce1..4|implode|implode-8k|implode-3t|implode-8k-3t archive.zip file...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    mx::legacyzip::EntrySpec prototype;
    int i = 1;
    // Options come in pairs before METHOD. The scan stops at the first argument that does not
    // start with '-' or when no value could follow, and an unknown option prints the usage.
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (std::strcmp(argv[i], "-p") == 0)
            prototype.password = argv[i + 1];
        else if (std::strcmp(argv[i], "-c") == 0)
            prototype.shrink.clearEvery = static_cast<std::uint32_t>(std::stoul(argv[i + 1]));
        else
            return Usage();
    }
    // METHOD, the archive and at least one file must remain.
    if (argc - i < 3 || !ParseMethod(argv[i], prototype)) return Usage();
    const std::string archive = argv[i + 1];
    std::vector<mx::legacyzip::EntrySpec> entries;
    for (int k = i + 2; k < argc; ++k) {
        std::ifstream in(argv[k], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "mx_legacyzip: cannot read %s\n", argv[k]);
            return 1;
        }
        // Each entry copies the prototype, so the method, password and clear count apply to every
        // file alike.
        mx::legacyzip::EntrySpec entry = prototype;
        entry.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::string path = argv[k];
        // Both separators are accepted, and the name is whatever follows the last of them.
        std::size_t slash = path.find_last_of("/\\");
        entry.name = slash == std::string::npos ? path : path.substr(slash + 1);
        entries.push_back(std::move(entry));
    }
    // No seed is given, so every run draws fresh encryption filler and encrypted archives differ
    // from one run to the next.
    std::string zip = mx::legacyzip::WriteZip(entries);
    std::ofstream out(archive, std::ios::binary);
    out.write(zip.data(), static_cast<std::streamsize>(zip.size()));
    // A failed open also leaves the stream failed, so this one check covers both opening and
    // writing.
    if (!out) {
        std::fprintf(stderr, "mx_legacyzip: cannot write %s\n", archive.c_str());
        return 1;
    }
    return 0;
}
