#include <gtest/gtest.h>

#include "mxunzip/CommandLine.h"

using namespace mx::unzip;

TEST(MxUnzipCommandLine, ParsesModesOptionsAndSpecs) {
    auto r = ParseCommandLine(
        {"-t", "-d", "out dir", "-P", "one", "-P", "two", "-o", "-q", "-j", "3", "a.zip", "*.txt", "b"});
    ASSERT_TRUE(r.options) << r.error;
    const Options& o = *r.options;
    EXPECT_EQ(o.mode, Mode::Test);
    EXPECT_EQ(o.targetFolder, "out dir");
    EXPECT_EQ(o.passwords, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(o.overwrite, Overwrite::Always);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.archive, "a.zip");
    EXPECT_EQ(o.fileSpecs, (std::vector<std::string>{"*.txt", "b"}));

    auto defaults = ParseCommandLine({"a.zip"});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->mode, Mode::Extract);
    EXPECT_EQ(defaults.options->overwrite, Overwrite::Ask);
    EXPECT_TRUE(defaults.options->fileSpecs.empty());
    EXPECT_EQ(defaults.options->jobs, 0) << "one thread per processor";

    auto dashed = ParseCommandLine({"-n", "--", "-odd.zip", "-x"});
    ASSERT_TRUE(dashed.options);
    EXPECT_EQ(dashed.options->archive, "-odd.zip");
    EXPECT_EQ(dashed.options->fileSpecs, std::vector<std::string>{"-x"});
}

TEST(MxUnzipCommandLine, RefusesWhatCannotBeMeant) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"-l"},
        {"-l", "-x", "a.zip"},
        {"-o", "-n", "a.zip"},
        {"-d"},
        {"-d", "", "a.zip"},
        {"-P"},
        {"-z", "a.zip"},
        {"-j", "a.zip"},
        {"-j", "0", "a.zip"},
        {"-j", "257", "a.zip"},
        {"-j", "-2", "a.zip"},
        {"-j", "99999999999", "a.zip"},
    };
    for (const auto& args : bad) {
        auto r = ParseCommandLine(args);
        EXPECT_FALSE(r.options) << (args.empty() ? "(nothing)" : args[0]);
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(MxUnzipCommandLine, HelpAndVersionAnswerWhateverElseIsGiven) {
    const std::pair<std::vector<std::string>, Mode> cases[] = {
        {{"-h"}, Mode::Help},
        {{"--help"}, Mode::Help},
        {{"-t", "--help"}, Mode::Help},
        {{"--version"}, Mode::Version},
    };
    for (const auto& [args, mode] : cases) {
        auto r = ParseCommandLine(args);
        ASSERT_TRUE(r.options) << args.back() << ": " << r.error;
        EXPECT_EQ(r.options->mode, mode) << args.back();
    }
}
