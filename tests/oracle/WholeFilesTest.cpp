// The program itself, as a user runs it: a run interrupted in the middle of
// a large entry, and two runs at once into one folder, leave only whole files
// under the entries' names (an earlier file stays as it was) and no
// temporary file behind.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/oracle/OracleSupport.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using mx::test::HaveTool;
using mx::test::Quote;
using mx::test::Shell;

namespace {

int TemporaryFiles(const fs::path& root) {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename().string().rfind(".mx", 0) == 0) ++n;
    return n;
}

// Starts mxunzip with these arguments; its process id.
pid_t Start(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(MXUNZIP_EXE)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(MXUNZIP_EXE, argv.data());
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(WholeFiles, AnInterruptedRunLeavesTheEarlierFileAndNoCutOne) {
    if (!HaveTool("zip")) GTEST_SKIP() << "zip is not installed";
    mx::test::TempFolder dir;
    const fs::path root = dir.HostPath();
    // 512 MB of zeros packs into half a megabyte and takes the decoder a good while.
    ASSERT_EQ(Shell("head -c 536870912 /dev/zero > " + Quote((root / "big.bin").string()) + " && cd " +
                    Quote(root.string()) + " && zip -q -1 big.zip big.bin && rm big.bin"),
              0);
    fs::create_directories(root / "out");
    std::ofstream(root / "out" / "big.bin") << "the earlier file";
    for (const char* jobs : {"1", "2"}) {
        const pid_t pid = Start({"-o", "--threads", jobs, "-d", (root / "out").string(), (root / "big.zip").string()});
        // Interrupted once the entry is being written under its temporary name.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (TemporaryFiles(root / "out") == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(TemporaryFiles(root / "out"), 1) << "--threads " << jobs << ": the entry was never begun";
        kill(pid, SIGINT);
        EXPECT_EQ(Wait(pid), 80) << "--threads " << jobs;
        EXPECT_EQ(TemporaryFiles(root / "out"), 0) << "--threads " << jobs;
        std::ifstream in(root / "out" / "big.bin");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the earlier file") << "--threads " << jobs;
    }
}

TEST(WholeFiles, TwoRunsIntoOneFolderLeaveEachFileWholeFromOneArchive) {
    if (!HaveTool("zip")) GTEST_SKIP() << "zip is not installed";
    mx::test::TempFolder dir;
    const fs::path root = dir.HostPath();
    // Two archives with the same 40 names, every byte of a file the same
    // letter: A in one, B in the other.
    for (char letter : {'A', 'B'}) {
        const fs::path src = root / std::string(1, letter);
        fs::create_directories(src);
        for (int i = 0; i < 40; ++i)
            std::ofstream(src / ("f" + std::to_string(i) + ".txt")) << std::string(512 * 1024, letter);
        ASSERT_EQ(Shell("cd " + Quote(src.string()) + " && zip -q -0 ../" + std::string(1, letter) + ".zip *.txt"), 0);
    }
    const fs::path out = root / "out";
    for (int round = 0; round < 3; ++round) {
        const pid_t a = Start({"-o", "-q", "-d", out.string(), (root / "A.zip").string()});
        const pid_t b = Start({"-o", "-q", "-d", out.string(), (root / "B.zip").string()});
        EXPECT_EQ(Wait(a), 0);
        EXPECT_EQ(Wait(b), 0);
        for (int i = 0; i < 40; ++i) {
            std::ifstream in(out / ("f" + std::to_string(i) + ".txt"), std::ios::binary);
            const std::string text(std::istreambuf_iterator<char>(in), {});
            const bool whole = text.size() == 512 * 1024 &&
                               (text == std::string(text.size(), 'A') || text == std::string(text.size(), 'B'));
            EXPECT_TRUE(whole) << "f" << i << ".txt mixes the archives or is cut, round " << round;
        }
        EXPECT_EQ(TemporaryFiles(out), 0);
    }
}
