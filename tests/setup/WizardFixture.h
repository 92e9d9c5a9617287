#pragma once
// A machine for the wizard without a screen: drive C: is a scratch folder with a
// Windows folder, a distribution folder and the user's shell folders, the
// registry and the INI writer are the in-memory stand-ins, and the window runs
// on the headless back end. Everything the wizard does to the world outside its
// files is journalled.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "setup/Inst.h"
#include "support/TempFolder.h"
#include "vcl/Application.h"
#include "vcl/HeadlessBackend.h"

namespace mx::test {

struct DemoEntry {
    std::string name;
    std::string data;
};
// The small product the tests install: uninst.exe, mx.exe, readme.txt and the
// settings files, two of them in subfolders and in capitals.
std::vector<DemoEntry> DemoProduct();

class WizardTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Makes the window as the program does; the journal starts empty after it
    // unless keepJournal.
    void Start(bool keepJournal = false);
    // A new run of the program from the distribution folder.
    void Restart();
    // Writes data.res into the distribution folder from the entries.
    void WriteArchive(const std::vector<DemoEntry>& entries);

    // What the user does, each run the way the message loop runs handlers.
    void Key(std::uint16_t key);
    void Letter(char letter, bool alt);
    void Click(vcl::TControl& control, vcl::TMouseButton button = vcl::TMouseButton::mbLeft);
    // Next, then Install with the folder typed into the box.
    void InstallInto(const std::string& folder);

    bool Exists(const std::string& windowsPath) const;
    std::string Read(const std::string& windowsPath) const;
    void Write(const std::string& windowsPath, const std::string& bytes) const;
    void MakeFolder(const std::string& windowsPath) const;
    std::string RegistryText(platform::RegRoot root, const std::string& key, const std::string& name) const;
    std::vector<std::string> Journal();
    // Every file on drive C: with its size and a digest of its bytes, by its
    // path below the drive.
    std::map<std::string, std::string> Files() const;

    TempFolder temp;
    std::string driveC; // host folder of C:
    std::unique_ptr<vcl::THeadlessBackend> backend;
    std::unique_ptr<setup::TFormInstall> form;
};

} // namespace mx::test
