// The command lines of the habits table (tests/support/UnzipHabits.cpp) run
// through Info-ZIP unzip and through the mxunzip program, each in a fresh
// folder: both must write the files and return the status the table states
// (where mxunzip does not differ on purpose).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/oracle/OracleSupport.h"
#include "tests/support/UnzipHabits.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program with these arguments in hostDir, stdin empty (nobody to ask).
int RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& hostDir,
            std::string& out, std::string& err) {
    std::string line = "cd " + mx::test::Quote(hostDir) + " && " + mx::test::Quote(program);
    for (const std::string& a : args)
        line += " " + mx::test::Quote(a);
    const std::string outFile = hostDir + "/.stdout", errFile = hostDir + "/.stderr";
    const int status =
        mx::test::Shell(line + " </dev/null >" + mx::test::Quote(outFile) + " 2>" + mx::test::Quote(errFile));
    out = ReadAll(outFile);
    err = ReadAll(errFile);
    return status;
}

void ExpectHabit(const mx::test::UnzipHabit& habit, const std::string& program) {
    const mx::test::HabitRun r = mx::test::RunHabit(
        habit, [&](const std::vector<std::string>& args, const std::string& hostDir, std::string& out,
                   std::string& err) { return RunTool(program, args, hostDir, out, err); });
    const std::string where = program + ": " + habit.what + "\n" + r.out + r.err;
    EXPECT_EQ(r.status, habit.status) << where;
    EXPECT_EQ(r.files, habit.files) << where;
    if (!habit.out.empty()) {
        EXPECT_NE(r.out.find(habit.out), std::string::npos) << where;
    }
}

} // namespace

TEST(UnzipHabitsOracle, UnzipAndMxunzipWriteAndReturnWhatTheTableStates) {
    if (!mx::test::HaveTool("unzip")) GTEST_SKIP() << "Info-ZIP unzip is not installed";
    int compared = 0;
    for (const mx::test::UnzipHabit& habit : mx::test::UnzipHabits()) {
        if (!habit.unzipToo) continue;
        ExpectHabit(habit, "unzip");
        ExpectHabit(habit, MXUNZIP_EXE);
        ++compared;
    }
    EXPECT_GT(compared, 20);
}
