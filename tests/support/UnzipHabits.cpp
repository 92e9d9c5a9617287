/*
 * Describes the unzip program's command-line behaviours as rows of data and runs one row through a
 * runner the caller supplies. Row arguments use placeholders for the archive, the output folder
 * and the scratch folder. RunHabit makes a fresh scratch folder holding the HabitsArchive archive
 * and a plain text file, seeds the output folder with the row's existing files, substitutes the
 * placeholders and calls the runner. It returns the status and output together with every regular
 * file left in the output folder.
 */
#include "tests/support/UnzipHabits.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/support/TempFolder.h"
#include "tools/zipbuilder/ZipBuilder.h"

namespace mx::test {

namespace fs = std::filesystem;
using zipbuilder::Stored;

std::string HabitsArchive() {
    // Every entry is stored uncompressed. sub/ and sub/deep/ are folder entries with no data, so a
    // full extraction yields the five files listed in all below.
    return zipbuilder::BuildZip({Stored("a.txt", "a\n"), Stored("C.TXT", "C\n"), Stored("sub/", ""),
                                 Stored("sub/b.txt", "b\n"), Stored("sub/c.bak", "c\n"), Stored("sub/deep/", ""),
                                 Stored("sub/deep/d.txt", "d\n")})
        .bytes;
}

const std::vector<UnzipHabit>& UnzipHabits() {
    using Files = std::map<std::string, std::string>;
    const Files all = {
        {"a.txt", "a\n"}, {"C.TXT", "C\n"}, {"sub/b.txt", "b\n"}, {"sub/c.bak", "c\n"}, {"sub/deep/d.txt", "d\n"}};
    // Built once on first call and returned by reference. Rows are positional aggregates, so
    // fields left off at the end keep their defaults; {a}, {out} and {dir} are replaced by
    // RunHabit.
    static const std::vector<UnzipHabit> habits = {
        {"extraction is the default", {"{a}", "-d", "{out}"}, 0, all},
        {"-d after the archive, attached", {"{a}", "-d{out}"}, 0, all},
        {"a path names its entry", {"{a}", "sub/b.txt", "-d", "{out}"}, 0, {{"sub/b.txt", "b\n"}}},
        {"a folder pattern takes what is below it",
         {"{a}", "sub/*", "-d", "{out}"},
         0,
         {{"sub/b.txt", "b\n"}, {"sub/c.bak", "c\n"}, {"sub/deep/d.txt", "d\n"}}},
        {"\"*\" crosses folders", {"{a}", "*.bak", "-d", "{out}"}, 0, {{"sub/c.bak", "c\n"}}},
        {"a pattern of a folder not there selects nothing",
         {"{a}", "nosuchdir/*", "-d", "{out}"},
         11,
         {},
         {},
         false,
         {},
         "nosuchdir/*"},
        {"each pattern that names nothing is told",
         {"{a}", "a.txt", "nosuch", "-d", "{out}"},
         11,
         {{"a.txt", "a\n"}},
         {},
         false,
         {},
         "nosuch"},
        {"a set", {"{a}", "[ab].txt", "-d", "{out}"}, 0, {{"a.txt", "a\n"}}},
        {"a negated set and ?", {"{a}", "sub/[!b].???", "-d", "{out}"}, 0, {{"sub/c.bak", "c\n"}}},
        {"case counts", {"{a}", "c.txt", "-d", "{out}"}, 11, {}, {}, false, {}, {}, true, true},
        {"-C ignores case", {"-C", "{a}", "c.txt", "-d", "{out}"}, 0, {{"C.TXT", "C\n"}}},
        {"-x excludes, after the archive",
         {"{a}", "-x", "*.txt", "-d", "{out}"},
         0,
         {{"C.TXT", "C\n"}, {"sub/c.bak", "c\n"}},
         {},
         false,
         {},
         {},
         true,
         true},
        {"-x with -C", {"-C", "{a}", "-x", "*.txt", "-d", "{out}"}, 0, {{"sub/c.bak", "c\n"}}},
        {"an exclusion naming nothing is only a caution",
         {"{a}", "a.txt", "-x", "nosuch", "-d", "{out}"},
         0,
         {{"a.txt", "a\n"}}},
        {"a pattern whose entries are all excluded named nothing",
         {"{a}", "a.txt", "-x", "a.txt", "-d", "{out}"},
         11,
         {}},
        {"patterns and exclusions together",
         {"{a}", "sub/*", "-x", "*/deep/*", "*.bak", "-d", "{out}"},
         0,
         {{"sub/b.txt", "b\n"}}},
        {"-j junks the folders",
         {"-j", "{a}", "sub/*", "-d", "{out}"},
         0,
         {{"b.txt", "b\n"}, {"c.bak", "c\n"}, {"d.txt", "d\n"}}},
        {"clustered letters", {"-oq", "{a}", "a.txt", "-d", "{out}"}, 0, {{"a.txt", "a\n"}}},
        {"-qq", {"-qq", "{a}", "a.txt", "-d", "{out}"}, 0, {{"a.txt", "a\n"}}},
        {"-x before the archive means nothing", {"-x", "-o", "{a}", "a.txt", "-d", "{out}"}, 0, {{"a.txt", "a\n"}}},
        {"-o replaces", {"-o", "{a}", "a.txt", "-d", "{out}"}, 0, {{"a.txt", "a\n"}}, {{"a.txt", "mine\n"}}},
        {"-n keeps",
         {"-n", "{a}", "a.txt", "C.TXT", "-d", "{out}"},
         0,
         {{"a.txt", "mine\n"}, {"C.TXT", "C\n"}},
         {{"a.txt", "mine\n"}}},
        {"-f replaces an older file and makes none",
         {"-fo", "{a}", "-d", "{out}"},
         0,
         {{"a.txt", "a\n"}},
         {{"a.txt", "mine\n"}},
         true},
        {"-f keeps a newer file", {"-fo", "{a}", "-d", "{out}"}, 0, {{"a.txt", "mine\n"}}, {{"a.txt", "mine\n"}}},
        {"-u makes new files and replaces older ones",
         {"-uo", "{a}", "a.txt", "C.TXT", "-d", "{out}"},
         0,
         {{"a.txt", "a\n"}, {"C.TXT", "C\n"}},
         {{"a.txt", "mine\n"}},
         true},
        {"-u keeps a newer file",
         {"-uo", "{a}", "a.txt", "C.TXT", "-d", "{out}"},
         0,
         {{"a.txt", "mine\n"}, {"C.TXT", "C\n"}},
         {{"a.txt", "mine\n"}}},
        {"-t writes nothing", {"-t", "{a}"}, 0, {}, {}, false, "OK"},
        {"-p writes to standard output", {"-p", "{a}", "sub/b.txt", "a.txt"}, 0, {}, {}, false, "a\nb\n"},
        {"-l lists", {"-l", "{a}"}, 0, {}, {}, false, "sub/deep/d.txt"},
        {"-l of a pattern naming nothing", {"-l", "{a}", "nosuch"}, 11, {}},
        {"-Z1 names only", {"-Z1", "{a}", "sub/*"}, 0, {}, {}, false, "sub/\nsub/b.txt\nsub/c.bak\nsub/deep/\n"},
        {"a quoted wildcard names archives", {"{dir}/*.zip", "a.txt", "-d", "{out}"}, 0, {{"a.txt", "a\n"}}},
        {"an archive named without .zip", {"{dir}/a", "a.txt", "-d", "{out}"}, 0, {{"a.txt", "a\n"}}},
        {"no such archive", {"{dir}/nosuch.zip"}, 9, {}, {}, false, {}, "no such file"},
        {"a folder for an archive", {"{out}"}, 9, {}, {}, false, {}, "is a folder"},
        {"a file that is no ZIP", {"{dir}/plain.txt"}, 9, {}, {}, false, {}, "not a ZIP archive"},
        {"an unknown letter", {"-k", "{a}"}, 10, {}, {}, false, {}, "unknown option -k", false},
    };
    return habits;
}

HabitRun RunHabit(
    const UnzipHabit& habit,
    const std::function<int(const std::vector<std::string>&, const std::string&, std::string&, std::string&)>& run) {
    // Each call works in its own TempFolder, removed with everything in it when RunHabit returns,
    // so rows never see each other's files.
    TempFolder dir;
    dir.WriteFile("a.zip", HabitsArchive());
    dir.WriteFile("plain.txt", "not an archive\n");
    const std::string out = dir.HostPath() + "/out";
    fs::create_directories(out);
    for (const auto& [name, data] : habit.existing) {
        fs::create_directories(fs::path(out + "/" + name).parent_path());
        std::ofstream(out + "/" + name, std::ios::binary) << data;
        // Backdates a seeded file by 24 x 365 x 40 = 350400 hours, about forty years.
        if (habit.old)
            fs::last_write_time(out + "/" + name, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 40));
    }
    std::vector<std::string> args;
    for (std::string a : habit.args) {
        // Every occurrence is replaced, searching from the start each time: -d{out} becomes -d
        // followed by the output path.
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"{a}", dir.HostPath() + "/a.zip"},
                                       {"{out}", out},
                                       {"{dir}", dir.HostPath()}})
            for (auto at = a.find(from); at != std::string::npos; at = a.find(from))
                a.replace(at, from.size(), to);
        args.push_back(a);
    }
    HabitRun r;
    // Besides the arguments, the runner gets the scratch folder's host path and fills the two
    // strings it is handed.
    r.status = run(args, dir.HostPath(), r.out, r.err);
    std::error_code ec;
    // Walk errors end the walk without throwing. Folders are skipped, and each regular file is
    // keyed by its path below the output folder with forward slashes, such as sub/deep/d.txt, to
    // match the keys of the rows' file maps. Seeded files the run left in place are collected too.
    for (fs::recursive_directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::ifstream in(it->path(), std::ios::binary);
        r.files[it->path().lexically_relative(out).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return r;
}

} // namespace mx::test
