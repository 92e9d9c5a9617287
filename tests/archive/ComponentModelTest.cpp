// The component's published model: defaults, writer rules, the error routines and
// the guarantee that a run never lets an exception reach the owner.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "archive/ERaise.h"
#include "archive/Messages.h"
#include "archive/SharedState.h"
#include "archive/UnZIP.h"
#include "platform/Exception.h"

using namespace mx::archive;

// A fresh component has no archive and type atNA, and ZipCmntBufSize reads 0 until it is written.
// Progress comes in tens, dates are kept as original, and the password and file lists are empty.
TEST(ComponentModel, StartsWithTheDocumentedDefaults) {
    TUnZIP z;
    EXPECT_EQ(z.ArchiveFile(), "");
    EXPECT_EQ(z.ExtractDir(), "");
    EXPECT_EQ(z.ArcType(), atNA);
    EXPECT_EQ(z.CpuType, cptAuto);
    EXPECT_EQ(z.ZipCmntBufSize(), 0);
    EXPECT_EQ(z.ProgressNotify, Ten);
    EXPECT_EQ(z.SetDateTo(), sdOrigDate);
    EXPECT_EQ(z.ProgressMode, byArchive);
    EXPECT_TRUE(z.UseStoredDirs);
    EXPECT_TRUE(z.FileSpec().empty());
    EXPECT_TRUE(z.Passwords().empty());
    EXPECT_FALSE(z.CancelRequested);
    EXPECT_EQ(z.RecNum, 0);
    EXPECT_EQ(z.OutputName, "");
    EXPECT_FALSE(z.FileList.Items) << "the item list exists only during a run";
    EXPECT_EQ(Shared().WriteOutput, &z) << "a new component becomes the output writer";
}

TEST(ComponentModel, ZipCmntBufSizeIsClampedWhenWritten) {
    struct Case {
        std::int32_t written, stored;
    };
    // The rule shown by the cases: values below 2000, negatives included, become 2000; values
    // above 32767 become 32767; values in between stay. So 1999 becomes 2000 and 32768 becomes
    // 32767.
    for (Case c : {Case{100, 2000},
                   {40000, 32767},
                   {2000, 2000},
                   {32767, 32767},
                   {1999, 2000},
                   {32768, 32767},
                   {-5, 2000},
                   {12345, 12345}}) {
        TUnZIP z;
        z.SetZipCmntBufSize(c.written);
        EXPECT_EQ(z.ZipCmntBufSize(), c.stored) << "written " << c.written;
    }
}

// SetDateCopy is one value for the whole process; it always follows whichever component last wrote
// or read SetDateTo.
TEST(ComponentModel, SetDateToKeepsTheProcessWideCopyInStep) {
    TUnZIP a;
    a.SetSetDateTo(sdSysDate);
    EXPECT_EQ(Shared().SetDateCopy, sdSysDate);
    TUnZIP b; // its constructor writes sdOrigDate through the writer
    EXPECT_EQ(Shared().SetDateCopy, sdOrigDate);
    EXPECT_EQ(a.SetDateTo(), sdSysDate); // reading refreshes the copy too
    EXPECT_EQ(Shared().SetDateCopy, sdSysDate);
}

// ExtractFiles maps only cpt80486 back to cptAuto and leaves every other value. No archive is
// assigned here, so the reset happens even when the run has nothing to extract.
TEST(ComponentModel, ExtractFilesResetsOnlyThe80486CpuType) {
    struct Case {
        TCpuType before, after;
    };
    for (Case c : {Case{cpt80486, cptAuto}, {cpt80386, cpt80386}, {cpt80286, cpt80286}, {cptAuto, cptAuto}}) {
        TUnZIP z;
        z.CpuType = c.before;
        z.ExtractFiles();
        EXPECT_EQ(z.CpuType, c.after);
    }
}

TEST(ComponentModel, PasswordsWriterCopiesTheList) {
    TUnZIP z;
    TStringList given{"one", "two"};
    // Changing the caller's list afterwards does not reach the component, so the component holds
    // its own copy.
    z.SetPasswords(given);
    given[0] = "changed";
    EXPECT_EQ(z.Passwords(), (TStringList{"one", "two"}));
}

TEST(ComponentModel, ProgressNotifyOrdinalsGiveFiveToTwentyFivePercent) {
    // The driver turns the ordinal into NotifyPercent = 5 * (ordinal + 1).
    EXPECT_EQ(5 * (Five + 1), 5);
    // Both equalities hold only if Five has ordinal 0 and TwentyFive has ordinal 4.
    EXPECT_EQ(5 * (TwentyFive + 1), 25);
}

namespace {

// A component whose run raises whatever the test asks for.
class ThrowingRun : public TUnZIP {
public:
    // The overridden run calls body, so body must be set before ExtractFiles; calling an empty
    // std::function throws bad_function_call.
    std::function<void()> body;
    // Records which component the shared state names as active while the body runs.
    TUnBase* activeDuringRun = nullptr;
    // Replaces the archive work, so these tests need no archive file; the tests expect
    // ExtractFiles to reach this override.
    void ExtractArchive(mx::platform::File&, mx::platform::File&) override {
        activeDuringRun = Shared().ActiveComponent;
        body();
    }
};

} // namespace

TEST(ComponentModel, ExtractFilesNeverLetsAnExceptionOut) {
    // Four kinds are thrown: the component's own error, a platform I/O error, a standard exception
    // and a plain int. Each must be caught inside ExtractFiles, with this component active during
    // the run and RunInProgress cleared afterwards.
    std::vector<std::function<void()>> raisers{
        [] { throw E_RAISE("component failure"); },
        [] { throw mx::EInOutError(5); },
        [] { throw std::runtime_error("library failure"); },
        [] { throw 42; },
    };
    for (auto& raise : raisers) {
        ThrowingRun z;
        z.body = raise;
        EXPECT_NO_THROW(z.ExtractFiles());
        EXPECT_EQ(z.activeDuringRun, &z);
        EXPECT_FALSE(Shared().RunInProgress) << "the run guard is released after a failure";
    }
}

TEST(ComponentModel, AHandlerRaisingInsideARunDoesNotReachTheCaller) {
    ThrowingRun z;
    z.OnBegin = [](TZipCommon*, const std::string&, std::int32_t, bool&) { throw std::logic_error("owner bug"); };
    // The owner's handler throws from inside the run body, so the same catch inside ExtractFiles
    // has to stop it.
    z.body = [&z] {
        bool extract = true;
        z.OnBegin(&z, "x", 1, extract);
    };
    EXPECT_NO_THROW(z.ExtractFiles());
}

TEST(ComponentModel, ASecondRunStartedDuringARunIsRefused) {
    ThrowingRun outer;
    ThrowingRun inner;
    int innerRuns = 0;
    inner.body = [&] { ++innerRuns; };
    outer.body = [&] { inner.ExtractFiles(); };
    // inner's body must not run while outer's run is in progress; the same call made after outer
    // returns runs it exactly once.
    outer.ExtractFiles();
    EXPECT_EQ(innerRuns, 0);
    inner.ExtractFiles();
    EXPECT_EQ(innerRuns, 1);
}

TEST(ComponentModel, RaiseErrorReportsTheWholeNameThenRaisesTheMessage) {
    TUnZIP z;
    std::vector<std::string> seen;
    // Records what OnError receives before RaiseError throws: the whole path, not its name part,
    // and msgBadBlock arriving as the code 25109.
    z.OnError = [&](TZipCommon* sender, const std::string& fn, const std::string& msgEx, const std::string& volume,
                    std::int32_t code) {
        EXPECT_EQ(sender, &z);
        seen = {fn, msgEx, volume, std::to_string(code)};
    };
    try {
        z.RaiseError("C:\\out\\a.txt", "", "0", msgBadBlock);
        FAIL() << "RaiseError must raise";
    } catch (const E_RAISE& e) {
        // The thrown message is the table text for the same id.
        EXPECT_EQ(e.Message(), "Bad block");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"C:\\out\\a.txt", "", "0", "25109"}));
}

TEST(ComponentModel, ReportErrorPassesTheNamePartAndStaysSilentWhenCancelled) {
    struct Case {
        std::string fn, expected;
    };
    // The name part is what follows the last backslash or a drive colon, so "C:a.txt" gives
    // "a.txt"; an empty name stays empty.
    for (Case c : {Case{"C:\\out\\sub\\a.txt", "a.txt"}, {"C:a.txt", "a.txt"}, {"a.txt", "a.txt"}, {"", ""}}) {
        TUnZIP z;
        std::string got = "<none>";
        z.OnError = [&](TZipCommon*, const std::string& fn, const std::string&, const std::string&, std::int32_t) {
            got = fn;
        };
        z.ReportError(c.fn, "", "0", msgCrcCheckFailed);
        EXPECT_EQ(got, c.expected);
    }

    TUnZIP z;
    int calls = 0;
    z.OnError = [&](TZipCommon*, const std::string&, const std::string&, const std::string&, std::int32_t) { ++calls; };
    // Cancelling silences ReportError only while this component is the active one; once
    // ActiveComponent is cleared, the same call reaches OnError again.
    Shared().ActiveComponent = &z;
    z.CancelRequested = true;
    z.ReportError("a", "", "0", msgCrcCheckFailed);
    EXPECT_EQ(calls, 0);
    Shared().ActiveComponent = nullptr; // as after writing an empty ArchiveFile
    z.ReportError("a", "", "0", msgCrcCheckFailed);
    EXPECT_EQ(calls, 1);
}

TEST(ComponentModel, ProgressAndCancelYieldToTheOwnersMessageLoop) {
    TUnZIP z;
    std::vector<std::string> journal;
    z.ProcessMessages = [&] { journal.push_back("pump"); };
    z.OnProgress = [&](TZipCommon*, std::uint8_t p) { journal.push_back("progress " + std::to_string(p)); };
    z.NotifyProgress(35);
    z.RequestCancel(true);
    EXPECT_TRUE(z.CancelRequested);
    z.RequestCancel(false);
    EXPECT_FALSE(z.CancelRequested);
    // NotifyProgress calls OnProgress and then pumps once, and each RequestCancel pumps once,
    // which gives one progress entry and three pumps.
    EXPECT_EQ(journal, (std::vector<std::string>{"progress 35", "pump", "pump", "pump"}));

    z.OnProgress = nullptr;
    z.ProcessMessages = nullptr;
    EXPECT_NO_THROW(z.NotifyProgress(100)) << "unassigned handlers are simply not called";
}

TEST(ComponentModel, MessageTableHoldsTheProductTexts) {
    struct Case {
        std::int32_t id;
        const char* text;
    };
    for (Case c : {Case{25108, "Bad file header"},
                   {25137, "Error closing file"},
                   {25156, "is not accessible."},
                   {25242, "Invalid or unsupported archive type for this operation"},
                   {25248, "Inconsistant local header"},
                   {25292, "Ambiguous Shannon-Fano decode tree encountered"},
                   {26522, "Password failed"},
                   {25100, ""}}) {
        // Looks up by numeric id; an id with no text, such as 25100, gives an empty string.
        EXPECT_EQ(MessageText(c.id), c.text) << c.id;
    }
}

TEST(ComponentModel, AboutIsFixed) {
    TUnZIP z;
    std::string before = z.About();
    // The write is accepted but changes nothing; About keeps its fixed, non-empty text.
    z.SetAbout("something else");
    EXPECT_EQ(z.About(), before);
    EXPECT_FALSE(before.empty());
}
