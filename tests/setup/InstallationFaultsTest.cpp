// A second installation over a first one, with one call of the file layer or of
// the registry failing in turn, wherever it falls: the failure is reported or
// harmless, the user's settings survive, nothing is left open, and the next
// installation works.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/Faults.h"
#include "platform/SystemErrors.h"
#include "platform/posix/Standins.h"
#include "setup/WizardFixture.h"

namespace mx::test {
namespace {

using platform::FaultOp;

// The folder ends with a backslash, so file names can be appended to it directly, as every path
// built in this file does.
constexpr const char* kFolder = "C:\\Program Files\\Merovex\\";
// These are the settings files that a reinstall must leave alone. ExpectInstalled compares them
// exactly against archive names after '/' becomes '\\', so their spelling and case must match the
// archive's.
const char* const kSettings[] = {"hotdirs.ini", "mxedit.ini", "fc.ini", "TB.INI", "Config\\arc.ini", "Menu\\Mx.mnu"};

class InstallationFaults : public WizardTest {
protected:
    // The planned fault is cleared before the fixture's own teardown, so a fault left behind by a
    // failed assertion cannot reach the next test's file or registry calls.
    void TearDown() override {
        platform::ClearFaults();
        WizardTest::TearDown();
    }

    // Every product file as the archive has it (the settings as the user left
    // them), the uninstaller moved and registered.
    void ExpectInstalled() {
        // Stage 3 is where a completed installation leaves the wizard.
        EXPECT_EQ(form->WizardStage, 3);
        for (const auto& entry : DemoProduct()) {
            std::string name = entry.name;
            // Archive names use '/'. They are converted first, so that both the kSettings lookup
            // and the path built below use '\\'.
            std::replace(name.begin(), name.end(), '/', '\\');
            // The uninstaller is not expected in the folder; the checks below look for it in the
            // windows folder and in the registry.
            if (name == "uninst.exe") continue;
            const bool setting = std::find(std::begin(kSettings), std::end(kSettings), name) != std::end(kSettings);
            EXPECT_EQ(Read(kFolder + name), setting ? "users own " + name : entry.data) << name;
        }
        EXPECT_FALSE(Exists(std::string(kFolder) + "uninst.exe"));
        EXPECT_EQ(Read("C:\\windows\\mx_uninst.exe"), "MZ demo uninstaller");
        EXPECT_EQ(RegistryText(platform::RegRoot::LocalMachine,
                               "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Merovex", "Uninstallstring"),
                  "C:\\windows\\mx_uninst.exe");
    }
};

TEST_F(InstallationFaults, NoFailureIsReportedAsSuccessAndTheSettingsSurvive) {
    Start();
    InstallInto(kFolder);
    ASSERT_EQ(form->WizardStage, 3);
    // Each settings file gets content of its own, so any later run that overwrites it shows up in
    // the comparisons.
    for (const char* name : kSettings)
        Write(kFolder + std::string(name), "users own " + std::string(name));

    struct Op {
        FaultOp op;
        const char* name;
    };
    // These are the kinds of call made to fail in turn. The names only label the trace.
    const Op ops[] = {{FaultOp::Create, "create"},
                      {FaultOp::Read, "read"},
                      {FaultOp::Write, "write"},
                      {FaultOp::Close, "close"},
                      {FaultOp::CreateFolder, "folder creation"},
                      {FaultOp::SetAttributes, "attribute change"},
                      {FaultOp::Rename, "rename"},
                      {FaultOp::RegistryWrite, "registry write"},
                      {FaultOp::RegistryOpen, "registry open"}};
    int reported = 0;
    for (const Op& op : ops) {
        // nth picks which call of the kind fails: 1 fails the first, 2 the second, and so on. The
        // loop goes on until a run makes fewer than nth such calls.
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(op.name) + " " + std::to_string(nth));
            // Each run gets a fresh wizard working on the files the previous runs left behind.
            Restart();
            // This snapshot is what a stopped run must leave unchanged.
            const auto before = Files();
            platform::PlanFault(op.op, nth, platform::kErrorDiskFull);
            InstallInto(kFolder);
            // A zero from TakeFault is read as "the planned call happened". Anything else means
            // this run never got to its nth call, so the loop ends after these checks.
            const bool reached = platform::TakeFault(op.op) == 0;
            // The fault is cleared before the checks, so that the test's own Read and Files calls
            // cannot hit it.
            platform::ClearFaults();
            EXPECT_EQ(platform::OpenFileCount(), 0);
            for (const char* name : kSettings)
                EXPECT_EQ(Read(kFolder + std::string(name)), "users own " + std::string(name)) << name;
            const auto journal = Journal();
            // rfind with position 0 is a prefix test: the last journal line must be a message box
            // from setup.
            const bool boxShown = !journal.empty() && journal.back().rfind("message box Merovex Setup: ", 0) == 0;
            // Only two outcomes pass. Either the failure was harmless, the installation completed
            // and no box was shown, or it stopped, showed a box and left the files exactly as
            // before.
            if (form->WizardStage == 3) {
                EXPECT_FALSE(boxShown);
                ExpectInstalled();
            } else {
                EXPECT_TRUE(boxShown) << "a failure that stops the installation is shown";
                // The bool adds 0 or 1.
                reported += boxShown;
                EXPECT_EQ(Files(), before) << "a failed installation leaves the earlier one as it was";
            }
            if (!reached) break; // every call of this kind has failed once
            // This stops the test if some kind of call never runs out.
            ASSERT_LT(nth, 500);
        }
        // After each kind of failure, a plain installation must still succeed on whatever the
        // failed runs left.
        Restart();
        InstallInto(kFolder);
        ExpectInstalled();
    }
    // Requiring more than 20 stopped runs across all kinds proves that the faults do stop
    // installations, rather than only ever being harmless.
    EXPECT_GT(reported, 20);
}

TEST_F(InstallationFaults, AFullDiskNamesTheFileThatWasCutShort) {
    // With the library already present, the installer does not copy it, so no library write comes
    // before the archive's.
    Write("C:\\windows\\System32\\Unrar.dll", "unrar library");
    Start();
    // With the library in place, the first entry's data is the first write.
    platform::PlanFault(FaultOp::Write, 1, platform::kErrorDiskFull);
    InstallInto(kFolder);
    EXPECT_EQ(Journal().back(), "message box Merovex Setup: Cannot extract file C:\\Program Files\\Merovex\\" +
                                    DemoProduct().front().name + ". Nothing was changed.");
    // The wizard stays on stage 2, with the folder page shown again.
    EXPECT_EQ(form->WizardStage, 2);
    EXPECT_EQ(form->ExitStatus(), setup::esFailed);
    EXPECT_FALSE(Exists("C:\\windows\\mx_uninst.exe")) << "nothing is registered after a failed unpacking";
    EXPECT_FALSE(Exists("C:\\windows\\mx.ini")) << "the folder is recorded nowhere";
    // kFolder did not exist before this run, so undoing the run removes the folder it created as
    // well.
    EXPECT_FALSE(Exists(kFolder)) << "what the run unpacked and the folder it made are gone";
    EXPECT_TRUE(form->VB1->Enabled()) << "the folder page can be used again";
}

} // namespace
} // namespace mx::test
