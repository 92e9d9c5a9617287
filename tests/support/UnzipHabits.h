#pragma once
// Command lines as unzip users type them, with what they must select, write
// and return: one table, run through mxunzip in-process by its unit tests
// and through Info-ZIP unzip by the oracle tests, so the two are held to the
// same expectations.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mx::test {

struct UnzipHabit {
    const char* what;
    // "{a}" stands for the archive, "{out}" for the target folder, "{dir}"
    // for the folder both are in (the current folder of the run).
    std::vector<std::string> args;
    int status;
    // Every file below {out} afterwards, "/" separated, with its contents.
    std::map<std::string, std::string> files;
    // Files put below {out} first, dated long before the archive's entries
    // where old is set (else now, after them).
    std::map<std::string, std::string> existing = {};
    bool old = false;
    std::string out = {};    // a text standard output must hold (all of it for -p)
    std::string err = {};    // a text standard error must hold (mxunzip only: unzip words it its own way)
    bool unzipToo = true;    // false where mxunzip differs on purpose (see its --help)
    bool caseCounts = false; // the row shows that case counts: hosts that ignore it (Windows) skip it
};

// The archive every row reads: made by our own builder, stored entries
// (a.txt, C.TXT, sub/b.txt, sub/c.bak, sub/deep/d.txt, and the folder
// entries sub/ and sub/deep/), all dated 2001-11-10.
std::string HabitsArchive();
const std::vector<UnzipHabit>& UnzipHabits();

struct HabitRun {
    int status = -1;
    std::string out, err;
    std::map<std::string, std::string> files;
};
// Runs a row in a fresh folder through run (given the row's arguments with
// the placeholders filled in, and the folder to run in) and reads back {out}.
HabitRun RunHabit(const UnzipHabit& habit,
                  const std::function<int(const std::vector<std::string>& args, const std::string& hostDir,
                                          std::string& out, std::string& err)>& run);

} // namespace mx::test
