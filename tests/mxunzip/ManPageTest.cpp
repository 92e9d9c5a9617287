// The manual page (mxunzip/mxunzip.1) and --help must not drift apart: every
// option --help names is described in the page, and both give the same exit
// statuses.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "mxunzip/CommandLine.h"
#include "tests/support/TempFolder.h"

namespace {

std::string ManPage() {
    // Read as the program reads files, so the Windows build finds it too.
    const std::string page =
        mx::test::TempFolder::ReadWholeFile(mx::test::BuildPath(MX_SOURCE_DIR "/mxunzip/mxunzip.1"));
    // The page's escapes: "\-" is a minus, "\e" a backslash; font changes go.
    std::string text = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(text, std::regex(R"(\\e)"), "\\");
}

std::set<std::string> Found(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.insert((*it)[1].str());
    return found;
}

} // namespace

TEST(MxUnzipManPage, DescribesEveryOptionAndStatusOfHelp) {
    const std::string page = ManPage();
    ASSERT_NE(page.find(".TH MXUNZIP 1"), std::string::npos) << "the page was not found";
    const std::string usage = mx::unzip::kUsage;
    // Options, not the examples of clustering ("-oq", "-dout"): one letter
    // (or -Z1) standing alone, or a long option.
    const std::set<std::string> options =
        Found(usage, std::regex(R"((?:^|[\s\[|,])(--[a-z]+(?:-[a-z]+)*|-[A-Za-z]1?)(?![A-Za-z]))"));
    ASSERT_GT(options.size(), 15u);
    for (const std::string& option : options) {
        const std::regex named("(^|[^A-Za-z-])" + std::regex_replace(option, std::regex("-"), "\\-") +
                               "([^A-Za-z0-9]|$)");
        EXPECT_TRUE(std::regex_search(page, named)) << option << " is not described in the manual page";
    }
    const std::string statusPart = usage.substr(usage.find("Exit status:"));
    const std::set<std::string> helpStatuses = Found(statusPart, std::regex(R"(\n  (\d+) )"));
    const std::set<std::string> pageStatuses =
        Found(page.substr(page.find(".SH EXIT STATUS")), std::regex(R"(\n\.B (\d+)\n)"));
    EXPECT_EQ(helpStatuses, pageStatuses);
    EXPECT_EQ(helpStatuses, (std::set<std::string>{"0", "1", "2", "3", "9", "10", "11", "12", "50", "80", "81", "82"}));
}
