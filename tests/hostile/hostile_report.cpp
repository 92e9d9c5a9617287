// Measures every hostile archive of tests/support/HostileArchives: each run
// happens in a fresh process of its own (this program started again with
// --run), so the peak memory reported is that run's, and a run that hangs is
// stopped by a time limit and shown as such. Prints a Markdown table: the case,
// what the component did, whether that is what the case expects, the bytes it
// wrote, the wall time and the peak resident memory.
//
//   hostile_report            every case, then the cuts of the realistic archive
//   hostile_report name       only the cases whose id contains name
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/HostileArchives.h"

using namespace mx::test;

namespace {

// Measure arms an alarm with this many seconds before exec, and the alarm survives exec. When it
// fires, SIGALRM's default action ends the child, and Measure reports the run as stopped after the
// time limit.
constexpr unsigned kTimeLimitSeconds = 600;

// "6× 25248; 2 begun: 1 pass, 1 fail", from a journal.
std::string Summary(const std::vector<std::string>& journal) {
    // Error ids are the five characters after "error ". The map keeps them in ascending order, so
    // six "error 25248" lines, two begins and two ends (one pass) give "6x 25248, 2 begun: 1 pass,
    // 1 fail".
    std::map<std::string, int> errors;
    int begun = 0, pass = 0, fail = 0, asked = 0;
    for (const std::string& line : journal) {
        if (line.rfind("error ", 0) == 0) ++errors[line.substr(6, 5)];
        if (line.rfind("begin ", 0) == 0) ++begun;
        if (line.rfind("password ", 0) == 0) ++asked;
        // An end line counts as a pass only when it ends in "pass". Any other ending counts as a
        // fail.
        if (line.rfind("end ", 0) == 0) ++(line.compare(line.size() - 4, 4, "pass") == 0 ? pass : fail);
    }
    std::string text;
    for (const auto& [id, count] : errors)
        text += (count > 1 ? std::to_string(count) + "x " : "") + id + ", ";
    if (asked) text += "asked for a password, ";
    // With no begin line, the text ends in "nothing begun" and no pass or fail counts are shown.
    if (begun == 0) return text + "nothing begun";
    text += std::to_string(begun) + " begun";
    if (pass + fail > 0) text += ": " + std::to_string(pass) + " pass, " + std::to_string(fail) + " fail";
    return text;
}

std::size_t Written(const HostileOutcome& outcome) {
    return std::accumulate(outcome.written.begin(), outcome.written.end(), std::size_t{0},
                           [](std::size_t sum, const auto& file) { return sum + file.second.size(); });
}

// The child's side: one run, one line on stdout.
int RunOne(const std::string& what) {
    std::function<std::string(const std::string&)> build;
    HostileRun run;
    const HostileCase* expected = nullptr;
    std::vector<HostileCase> cases;
    if (what.rfind("cut:", 0) == 0 || what.rfind("cutkept:", 0) == 0) {
        // what[3] is ':' only for "cut:"; for "cutkept:" it is 'k'. So "cutkept:2048" cuts at byte
        // 2048 and keeps the directory.
        const bool kept = what[3] != ':';
        const std::size_t at = std::stoul(what.substr(what.find(':') + 1));
        RealisticArchive realistic = MakeRealisticArchive();
        run.passwords = realistic.passwords;
        const std::string bytes = kept ? CutKeepingDirectory(realistic.bytes, at) : CutAt(realistic.bytes, at);
        // The builder ignores its argument and returns the same cut bytes on every call.
        build = [bytes](const std::string&) { return bytes; };
    } else {
        cases = HostileCases();
        for (const HostileCase& c : cases)
            if (c.id == what) expected = &c;
        // An unknown id prints nothing and exits with status 2, which Measure reports as "exit 2".
        if (expected == nullptr) return 2;
        build = expected->build;
        // expected points into cases, which lives until RunOne returns, so the pointer stays valid
        // for the checks below.
        run = expected->run;
    }
    // The run alone: its time, and how far it raised the memory high-water mark
    // above what making the archive had already reached.
    long before = 0, after = 0;
    std::chrono::steady_clock::time_point start;
    double seconds = 0;
    // ru_maxrss is the process's high-water mark, so after minus before is how far the run alone
    // raised it. It is zero when the run stayed below what building the archive had already
    // reached.
    run.beforeExtract = [&] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        before = usage.ru_maxrss;
        start = std::chrono::steady_clock::now();
    };
    run.afterExtract = [&] {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        after = usage.ru_maxrss;
    };
    const HostileOutcome outcome = RunHostileArchive(build, run);
    // A cut starts as expected only if nothing was written outside the target. A named case
    // narrows this further with its journal, its files and its byte limit.
    bool asExpected = outcome.outside.empty();
    if (expected != nullptr) {
        if (!expected->journal.empty()) asExpected = asExpected && JournalMatches(outcome.journal, expected->journal);
        for (const auto& [name, contents] : expected->files) {
            auto found = outcome.written.find(name);
            asExpected = asExpected && found != outcome.written.end() && found->second == contents;
        }
        // A maxWritten of 0 sets no limit.
        if (expected->maxWritten != 0) asExpected = asExpected && Written(outcome) <= expected->maxWritten;
    }
    // Seven '|'-separated fields, in the order that Fields and main index them: verdict, summary,
    // bytes written, archive size, seconds, peak, rise.
    std::printf("%s|%s|%zu|%zu|%.3f|%ld|%ld\n", asExpected ? "yes" : "NO", Summary(outcome.journal).c_str(),
                Written(outcome), outcome.archiveSize, seconds, after, after - before);
    return 0;
}

struct Measured {
    std::string line; // what the child printed
    double seconds = 0;
    long peakKb = 0;
    std::string ending; // empty when it exited normally
};

// Starts this program again with --run and the id, reads all of the child's stdout through a pipe
// until end of file, then collects its exit status and resource usage with wait4.
Measured Measure(const char* self, const std::string& what) {
    Measured m;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return m;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // stdout becomes the write end of the pipe, and both original ends are closed, so the
        // parent sees end of file once the child exits.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        alarm(kTimeLimitSeconds);
        execl(self, self, "--run", what.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; the parent then reports "exit 127".
        _exit(127);
    }
    // The parent must close its write end, or read would never return end of file.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        m.line.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    // The parent waits only after draining the pipe, so the child never blocks on a full pipe. The
    // usage filled in is the child's own.
    wait4(child, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // This peak covers the whole child, including building the archive, unlike the rise the child
    // reports itself.
    m.peakKb = usage.ru_maxrss;
    if (WIFSIGNALED(status))
        m.ending = WTERMSIG(status) == SIGALRM ? "stopped after the time limit" : strsignal(WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0)
        m.ending = "exit " + std::to_string(WEXITSTATUS(status));
    while (!m.line.empty() && m.line.back() == '\n')
        m.line.pop_back();
    return m;
}

// Splits on '|' and pads to exactly seven fields, so indexes 0 to 6 always exist: "a|b" gives "a",
// "b" and five empty strings.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
        fields.push_back(line.substr(start, bar - start));
    fields.push_back(line.substr(start));
    fields.resize(7);
    return fields;
}

// Below 10 KiB the size is shown in bytes, below 10 MiB in whole KB rounded down, and otherwise in
// MB; 20000 gives "19 KB".
std::string Size(std::size_t bytes) {
    char text[32];
    if (bytes < 10 * 1024)
        std::snprintf(text, sizeof text, "%zu B", bytes);
    else if (bytes < 10 * 1024 * 1024)
        std::snprintf(text, sizeof text, "%zu KB", bytes / 1024);
    else
        std::snprintf(text, sizeof text, "%zu MB", bytes / (1024 * 1024));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--run") == 0) return RunOne(argv[2]);
    // An empty filter matches every id, since find("") returns 0.
    const std::string filter = argc > 1 ? argv[1] : "";

    std::printf("| case | archive | what the component did | as expected | written | run s | peak MB | rise MB |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    std::vector<std::string> ids;
    for (const HostileCase& c : HostileCases())
        if (c.id.find(filter) != std::string::npos) ids.push_back(c.id);
    // Converts the child's kilobyte text to MB; an empty field counts as 0.
    auto mb = [](const std::string& kb) { return kb.empty() ? 0.0 : std::stol(kb) / 1024.0; };
    for (const std::string& id : ids) {
        const Measured m = Measure(argv[0], id);
        const auto f = Fields(m.line);
        // A child that was killed or exited with a nonzero status has no line to trust. Its row
        // shows the ending, with the process time and peak from Measure.
        if (!m.ending.empty()) {
            std::printf("| %s | | %s | NO | | %.2f (process) | %.1f (process) | |\n", id.c_str(), m.ending.c_str(),
                        m.seconds, m.peakKb / 1024.0);
            continue;
        }
        std::printf("| %s | %s | %s | %s | %s | %s | %.1f | %.1f |\n", id.c_str(), Size(std::stoul(f[3])).c_str(),
                    f[1].c_str(), f[0].c_str(), Size(std::stoul(f[2])).c_str(), f[4].c_str(), mb(f[5]), mb(f[6]));
        // Flushed per row, so progress shows even when stdout is a pipe or file.
        std::fflush(stdout);
    }

    // The cuts run with no filter, or when the filter is part of "cuts", such as "cut".
    if (!filter.empty() && std::string("cuts").find(filter) == std::string::npos) return 0;
    // The cuts of the realistic archive, one row per way of cutting.
    const std::size_t size = MakeRealisticArchive().bytes.size();
    for (const char* mode : {"cut", "cutkept"}) {
        std::map<std::string, int> outcomes;
        double worstSeconds = 0, worstPeak = 0, worstRise = 0;
        int cuts = 0, contained = 0;
        // One cut every 1024 bytes from 0: a 5000-byte archive gives cuts at 0, 1024, 2048, 3072
        // and 4096, so 5 cuts.
        for (std::size_t at = 0; at < size; at += 1024, ++cuts) {
            const Measured m = Measure(argv[0], std::string(mode) + ":" + std::to_string(at));
            const auto f = Fields(m.line);
            // Cuts are grouped by summary text, or by ending when the child did not exit normally.
            // Those cuts are neither contained nor part of the worst figures.
            ++outcomes[m.ending.empty() ? f[1] : m.ending];
            if (!m.ending.empty()) continue;
            contained += f[0] == "yes";
            worstSeconds = std::max(worstSeconds, std::stod(f[4]));
            worstPeak = std::max(worstPeak, mb(f[5]));
            worstRise = std::max(worstRise, mb(f[6]));
        }
        std::string did;
        for (const auto& [what, count] : outcomes)
            did += (did.empty() ? "" : "; ") + std::to_string(count) + "x " + what;
        if (did.size() > 400) {
            // Too many to list: the range of entries that passed, and the errors seen.
            int fewest = 1 << 30, most = 0;
            std::map<std::string, int> errors;
            for (const auto& [what, count] : outcomes) {
                // The number before " pass": in "2 begun: 1 pass, 0 fail" the space searched back
                // from there precedes "1", so passed is 1. Summaries without " pass" count as 0.
                auto at = what.find(" pass");
                int passed = 0;
                if (at != std::string::npos) passed = std::stoi(what.substr(what.rfind(' ', at - 1) + 1));
                fewest = std::min(fewest, passed);
                most = std::max(most, passed);
                // An error id is five characters starting "25", found at the start or after a
                // space or 'x', as in "6x 25248".
                for (std::size_t p = 0; p + 5 <= what.size(); ++p)
                    if (std::isdigit(static_cast<unsigned char>(what[p])) && what.compare(p, 2, "25") == 0 &&
                        (p == 0 || what[p - 1] == ' ' || what[p - 1] == 'x'))
                        errors[what.substr(p, 5)] += count;
            }
            did = std::to_string(fewest) + " to " + std::to_string(most) + " entries pass per cut; errors seen:";
            for (const auto& [id, count] : errors)
                did += " " + id + " (" + std::to_string(count) + " cuts)";
        }
        // The row says "contained" only when every cut's verdict was "yes".
        std::printf("| %s (%d cuts) | %s | %s | %s | | %.3f (worst) | %.1f (worst) | %.1f (worst) |\n",
                    std::strcmp(mode, "cut") == 0 ? "realistic-cut-every-kb" : "realistic-cut-every-kb-directory-kept",
                    cuts, Size(size).c_str(), did.c_str(), contained == cuts ? "contained" : "NO", worstSeconds,
                    worstPeak, worstRise);
    }
    return 0;
}
