// What an unzip user types, and what mxunzip must select, write, say and
// return for it (the table is shared with the oracle test that holds Info-ZIP
// unzip to it), then the questions mxunzip asks on a terminal.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <sstream>

#include "mxunzip/CommandLine.h"
#include "mxunzip/UnzipCommand.h"
#include "tests/support/FilesBelow.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnzipHabits.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::unzip;
namespace fs = std::filesystem;

namespace {

// As the program's main does, without a terminal.
int RunInProcess(const std::vector<std::string>& args, std::string& out, std::string& err) {
    // A parse failure returns the usage status at once, with the parser's message as err and
    // nothing run; out stays as the caller left it.
    const ParseResult parsed = ParseCommandLine(args);
    if (!parsed.options) {
        err = parsed.error;
        return kUsageError;
    }
    // The null third argument is where ScriptedTerminal puts its answering function; here no
    // question can be answered.
    std::ostringstream o, e;
    Console console{o, e, nullptr};
    const int status = RunUnzipCommand(*parsed.options, console);
    out = o.str();
    err = e.str();
#ifdef _WIN32
    // Names are told in the host's form; the table writes them with "/".
    std::replace(out.begin(), out.end(), '\\', '/');
#endif
    // The status is returned as RunUnzipCommand gave it, unchanged by the separator rewrite.
    return status;
}

// A terminal that answers from a list and keeps the questions.
struct ScriptedTerminal {
    // Answers are used front first, one per question; asked keeps each prompt in the order it
    // came.
    std::deque<std::string> answers;
    std::vector<std::string> asked;
    Console Attach(std::ostream& out, std::ostream& err) {
        // The lambda captures this, so the ScriptedTerminal must outlive the Console it returns.
        // Once answers run out, every further question gets nullopt, the same as nobody answering;
        // the bool argument is ignored.
        return Console{out, err, [this](const std::string& prompt, bool) -> std::optional<std::string> {
                           asked.push_back(prompt);
                           if (answers.empty()) return std::nullopt;
                           std::string a = answers.front();
                           answers.pop_front();
                           return a;
                       }};
    }
};

} // namespace

TEST(MxUnzipHabits, CommandLinesSelectWriteTellAndReturnAsUnzipUsersExpect) {
    for (const mx::test::UnzipHabit& habit : mx::test::UnzipHabits()) {
#ifdef _WIN32
        // On Windows, rows whose result depends on letter case are skipped, since names there
        // match whatever the case.
        if (habit.caseCounts) continue; // names on Windows match whatever the case
#endif
        // Each row runs twice, with one and with two threads, and must give the same result both
        // times.
        for (const char* threads : {"1", "2"}) {
            mx::test::UnzipHabit row = habit;
            // Rows that expect a usage error keep their arguments exactly as the table wrote them.
            // The others get the thread option in front: {"-l","a.zip"} becomes
            // {"--threads","2","-l","a.zip"}.
            if (row.status != kUsageError) row.args.insert(row.args.begin(), {"--threads", threads});
            const mx::test::HabitRun r =
                mx::test::RunHabit(row, [](const std::vector<std::string>& args, const std::string&, std::string& out,
                                           std::string& err) { return RunInProcess(args, out, err); });
            // Each failure message names the row and thread count and shows everything the run
            // printed.
            const std::string where = std::string(habit.what) + ", --threads " + threads + "\n" + r.out + r.err;
            EXPECT_EQ(r.status, habit.status) << where;
            EXPECT_EQ(r.files, habit.files) << where;
            // An empty expected out or err means that stream is not checked; otherwise the
            // expected text need only appear somewhere in it.
            if (!habit.out.empty()) {
                EXPECT_NE(r.out.find(habit.out), std::string::npos) << where;
            }
            if (!habit.err.empty()) {
                EXPECT_NE(r.err.find(habit.err), std::string::npos) << where;
            }
            // This reads habit.args, not row.args, whose first word is now "--threads". With -p
            // the whole output must equal the expected text exactly.
            if (habit.args.front() == "-p") {
                EXPECT_EQ(r.out, habit.out) << where;
            }
        }
    }
}

TEST(MxUnzipHabits, TheReplaceQuestionIsAskedAgainUntilAnsweredAndRenames) {
    struct Case {
        const char* what;
        std::deque<std::string> answers;
        // Maps each file's name below out to its contents.
        std::map<std::string, std::string> files; // below out afterwards
        std::size_t questions;
        int status;
    } cases[] = {
        {"yes, then no", {"y", "n"}, {{"a.txt", "a\n"}, {"C.TXT", "mine\n"}}, 2, 0},
        {"anything else is asked again", {"what", "", "Y", "n"}, {{"a.txt", "a\n"}, {"C.TXT", "mine\n"}}, 4, 0},
        {"All replaces the rest unasked", {"A"}, {{"a.txt", "a\n"}, {"C.TXT", "C\n"}}, 1, 0},
        {"None keeps the rest unasked", {"N"}, {{"a.txt", "mine\n"}, {"C.TXT", "mine\n"}}, 1, 0},
        {"rename writes beside",
         {"r", "", "{out}/renamed.txt", "n"},
         {{"a.txt", "mine\n"}, {"renamed.txt", "a\n"}, {"C.TXT", "mine\n"}},
         4,
         0},
        {"no answer keeps every file", {}, {{"a.txt", "mine\n"}, {"C.TXT", "mine\n"}}, 1, 0},
    };
    // Every case and thread count gets a fresh folder, so no run sees what an earlier one wrote.
    for (Case& c : cases) {
        for (int threads : {1, 2}) {
            mx::test::TempFolder dir;
            dir.WriteFile("a.zip", mx::test::HabitsArchive());
            const std::string out = dir.HostPath() + "/out";
            fs::create_directories(out);
            // Both files already exist with "mine\n", so each selected entry meets a file and a
            // question.
            for (const char* name : {"a.txt", "C.TXT"})
                std::ofstream(out + "/" + name, std::ios::binary) << "mine\n";
            ScriptedTerminal terminal;
            for (std::string a : c.answers) {
                // Only the first "{out}" is replaced, which turns the rename answer into a full
                // path inside the target folder.
                if (auto at = a.find("{out}"); at != std::string::npos) a.replace(at, 5, out);
                terminal.answers.push_back(a);
            }
            std::ostringstream o, e;
            Console console = terminal.Attach(o, e);
            Options options;
            options.archive = dir.HostPath() + "/a.zip";
            options.fileSpecs = {"a.txt", "C.TXT"};
            options.targetFolder = out;
            options.jobs = threads;
            EXPECT_EQ(RunUnzipCommand(options, console), c.status) << c.what << e.str();
            EXPECT_EQ(mx::test::FilesBelow(out), c.files) << c.what;
            // Repeated questions count too. For "anything else is asked again": "what" and "" are
            // asked again, "Y" replaces a.txt and "n" keeps C.TXT, making four questions.
            EXPECT_EQ(terminal.asked.size(), c.questions) << c.what;
            // This must hold before asked[0] is read; every case expects at least one question.
            ASSERT_FALSE(terminal.asked.empty());
            // Even with two threads, the first question must be about a.txt.
            EXPECT_NE(terminal.asked[0].find("a.txt? [y]es, [n]o, [A]ll, [N]one, [r]ename: "), std::string::npos)
                << terminal.asked[0];
        }
    }
}

// Three wrong passwords skip that entry only: it is counted and told, and
// the entries after it are still tried (once the run stopped there).
TEST(MxUnzipHabits, APasswordNobodyKnowsSkipsItsEntryAndTheRunGoesOn) {
    using mx::zipbuilder::ZipEntrySpec;
    // one.txt and two.txt have different passwords, and three.txt is stored unencrypted.
    const std::string archive =
        mx::zipbuilder::BuildZip({ZipEntrySpec{.name = "one.txt", .data = "1\n", .password = "p1"},
                                  ZipEntrySpec{.name = "two.txt", .data = "2\n", .password = "p2"},
                                  mx::zipbuilder::Stored("three.txt", "3\n")})
            .bytes;
    for (int threads : {1, 2}) {
        mx::test::TempFolder dir;
        dir.WriteFile("a.zip", archive);
        const std::string out = dir.HostPath() + "/out";
        ScriptedTerminal terminal;
        // x, y and z are the three wrong tries at one.txt. p2 then opens two.txt, and three.txt
        // needs no password, which makes four questions.
        terminal.answers = {"x", "y", "z", "p2"};
        std::ostringstream o, e;
        Console console = terminal.Attach(o, e);
        Options options;
        options.archive = dir.HostPath() + "/a.zip";
        options.targetFolder = out;
        options.jobs = threads;
        // One skipped entry turns the run's status into a warning rather than a failure.
        EXPECT_EQ(RunUnzipCommand(options, console), kWarning) << e.str();
        EXPECT_EQ(mx::test::FilesBelow(out),
                  (std::map<std::string, std::string>{{"two.txt", "2\n"}, {"three.txt", "3\n"}}));
        EXPECT_EQ(terminal.asked.size(), 4u);
        EXPECT_NE(e.str().find("one.txt: incorrect password"), std::string::npos) << e.str();
        EXPECT_NE(o.str().find("2 files extracted, 1 failed"), std::string::npos) << o.str();
    }
    // Nobody answers and no entry opens: unzip's status for a wrong password.
    mx::test::TempFolder dir;
    dir.WriteFile("a.zip", archive);
    // -P supplies the password, and only the two encrypted entries are selected, so neither opens
    // and nothing is written.
    std::string out, err;
    EXPECT_EQ(
        RunInProcess({"-P", "wrong", dir.HostPath() + "/a.zip", "one.txt", "two.txt", "-d", dir.HostPath() + "/out"},
                     out, err),
        kWrongPassword)
        << err;
}
