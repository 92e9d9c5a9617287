// The registry seam, natively against the in-memory stand-in and under Wine
// against the real registry, below a scratch key that each test removes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Journal.h"
#include "platform/Registry.h"
#include "platform/SystemErrors.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/RegistryStore.h"
#include "platform/posix/Standins.h"
#endif

using namespace mx::platform;

namespace {

// The scratch key lies below HKEY_CURRENT_USER. On Windows it is deleted both before and after
// each test, so a run that stopped halfway cannot leave values that a later test would read.
const std::string kScratch = "Software\\MxPlatformTest";

class Registry : public ::testing::Test {
protected:
#ifdef _WIN32
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kScratch.c_str()); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kScratch.c_str()); }
#else
    // On Linux the in-memory store is cleared instead, which also empties the journal and lifts
    // any denied writes.
    void SetUp() override { posix::ResetStandins(); }
    void TearDown() override { posix::ResetStandins(); }
#endif
};

// Puts a value of any type below HKCU the way another program would have.
void Seed(const std::string& path, const std::string& name, RegValueType type, const std::string& data) {
#ifdef _WIN32
    // raw is indexed by static_cast<int>(type), so this table must follow the order of the
    // RegValueType enumerators. Seed must only be given one of these five types.
    const DWORD raw[] = {REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ};
    std::string bytes = data;
    // The system stores texts with their terminator.
    if (type == RegValueType::String || type == RegValueType::ExpandString) bytes.push_back('\0');
    // RegCreateKeyExA creates any missing keys along the path, so Seed works on a fresh scratch
    // key.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name.c_str(), 0, raw[static_cast<int>(type)], reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
#else
    posix::SetRegistryValue(RegRoot::CurrentUser, path, name, type, data);
#endif
}

} // namespace

// Create makes every missing key along the path. Query hands text back without the terminator the
// system stores, and a second SetString under the same name replaces the value. Create on an
// existing key simply opens it.
TEST_F(Registry, CreatesTheKeyPathAndReadsBackWhatItWrote) {
    RegKey key;
    ASSERT_EQ(key.Create(RegRoot::CurrentUser, kScratch + "\\Merovex\\Paths"), 0);
    EXPECT_TRUE(key.IsOpen());
    ASSERT_EQ(key.SetString("Install_Path", "C:\\Program Files\\Merovex"), 0);
    RegValueType type = RegValueType::Other;
    std::string data;
    ASSERT_EQ(key.Query("Install_Path", type, data), 0);
    EXPECT_EQ(type, RegValueType::String);
    EXPECT_EQ(data, "C:\\Program Files\\Merovex") << "no terminator in the bytes";

    ASSERT_EQ(key.SetString("Install_Path", ""), 0) << "a second write replaces";
    ASSERT_EQ(key.Query("Install_Path", type, data), 0);
    EXPECT_EQ(data, "");

    RegKey again;
    EXPECT_EQ(again.Create(RegRoot::CurrentUser, kScratch + "\\Merovex\\Paths"), 0) << "an existing key just opens";
    key.Close();
    EXPECT_FALSE(key.IsOpen());
}

TEST_F(Registry, KeysAndValueNamesIgnoreLetterCase) {
    {
        RegKey key;
        ASSERT_EQ(key.Create(RegRoot::CurrentUser, kScratch + "\\Merovex"), 0);
        ASSERT_EQ(key.SetString("Install_Path", "C:\\x"), 0);
    }
    RegKey key;
    ASSERT_EQ(key.Open(RegRoot::CurrentUser, "SOFTWARE\\mxplatformtest\\MEROVEX"), 0);
    RegValueType type{};
    std::string data;
    ASSERT_EQ(key.Query("install_path", type, data), 0);
    EXPECT_EQ(data, "C:\\x");
    ASSERT_EQ(key.SetString("INSTALL_PATH", "C:\\y"), 0);
    ASSERT_EQ(key.Query("Install_Path", type, data), 0);
    EXPECT_EQ(data, "C:\\y") << "one value, whatever its spelling";
}

// Open fails with file-not-found whether one key or several along the path are missing, and the
// key stays closed. Query on a closed key gives invalid-handle, and a missing value gives
// file-not-found. Neither case writes to data.
TEST_F(Registry, MissingKeysAndValuesAreFileNotFound) {
    RegKey key;
    EXPECT_EQ(key.Open(RegRoot::CurrentUser, kScratch + "\\Nothing"), kErrorFileNotFound);
    EXPECT_EQ(key.Open(RegRoot::CurrentUser, kScratch + "\\No\\Such\\Path"), kErrorFileNotFound);
    EXPECT_FALSE(key.IsOpen());
    RegValueType type{};
    std::string data = "untouched";
    EXPECT_EQ(key.Query("x", type, data), kErrorInvalidHandle) << "a key that is not open";

    // The same RegKey can be used again after its failed opens.
    ASSERT_EQ(key.Create(RegRoot::CurrentUser, kScratch), 0);
    EXPECT_EQ(key.Query("NoSuchValue", type, data), kErrorFileNotFound);
    EXPECT_EQ(data, "untouched");
}

// An empty path opens the root key itself, under either root, and Create accepts it too.
TEST_F(Registry, TheEmptyPathIsTheRootAndClosesLikeAnyKey) {
    for (RegRoot root : {RegRoot::CurrentUser, RegRoot::LocalMachine}) {
        RegKey key;
        ASSERT_EQ(key.Open(root, ""), 0);
        EXPECT_TRUE(key.IsOpen());
        RegValueType type{};
        std::string data;
        EXPECT_EQ(key.Query("MxPlatformTestNoSuchValue", type, data), kErrorFileNotFound);
        key.Close();
        EXPECT_FALSE(key.IsOpen());
    }
    RegKey created;
    EXPECT_EQ(created.Create(RegRoot::CurrentUser, ""), 0);
    EXPECT_TRUE(created.IsOpen());
}

// After the move constructor, first reports closed. After move assignment, third holds the key,
// and the value written through second is still there.
TEST_F(Registry, AnOpenKeyMovesWithItsOwner) {
    RegKey first;
    ASSERT_EQ(first.Create(RegRoot::CurrentUser, kScratch), 0);
    RegKey second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(second.SetString("Moved", "1"), 0);
    RegKey third;
    third = std::move(second);
    RegValueType type{};
    std::string data;
    EXPECT_EQ(third.Query("Moved", type, data), 0);
    EXPECT_EQ(data, "1");
}

// Query reports the stored type and hands back the stored bytes unchanged. A DWord comes back as
// its four bytes, not as a number, and an empty Binary value is found with no data rather than
// being reported missing.
TEST_F(Registry, QueryGivesTheTypeAndTheRawBytes) {
    struct Case {
        RegValueType type;
        std::string data;
    };
    const std::vector<Case> cases{
        {RegValueType::String, "C:\\Merovex"},
        {RegValueType::ExpandString, "%WINDIR%\\mx.ini"},
        {RegValueType::Binary, std::string("\x00\x01\xFF\x00", 4)},
        {RegValueType::DWord, std::string("\x05\x00\x00\x00", 4)},
        {RegValueType::Binary, ""},
    };
    // Each case gets its own name, Value0 to Value4, under the same key, and the key is opened
    // anew for every case.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "Value" + std::to_string(i);
        Seed(kScratch, name, cases[i].type, cases[i].data);
        RegKey key;
        ASSERT_EQ(key.Open(RegRoot::CurrentUser, kScratch), 0);
        RegValueType type = RegValueType::Other;
        std::string data;
        ASSERT_EQ(key.Query(name, type, data), 0) << name;
        EXPECT_EQ(type, cases[i].type) << name;
        EXPECT_EQ(data, cases[i].data) << name;
    }
}

#ifdef _WIN32
// "abc" is stored in 3 bytes with no terminator, and all 3 come back. "abc\0" with size 5 also
// stores the literal's implicit terminator. Query drops just one of the two zero bytes, which
// leaves 4 bytes: "abc\0".
TEST_F(Registry, OnlyOneTerminatorIsTakenFromATextAndNoneThatIsAbsent) {
    HKEY raw = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, kScratch.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr),
        ERROR_SUCCESS);
    RegSetValueExA(raw, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3);
    RegSetValueExA(raw, "Twice", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc\0"), 5);
    RegCloseKey(raw);
    RegKey key;
    ASSERT_EQ(key.Open(RegRoot::CurrentUser, kScratch), 0);
    RegValueType type{};
    std::string data;
    ASSERT_EQ(key.Query("Bare", type, data), 0);
    EXPECT_EQ(data, "abc");
    ASSERT_EQ(key.Query("Twice", type, data), 0);
    EXPECT_EQ(data, std::string("abc\0", 4));
}
#else
TEST_F(Registry, KeysKeepTheSpellingTheyWereCreatedWith) {
    RegKey key;
    ASSERT_EQ(key.Create(RegRoot::CurrentUser, "Software\\Merovex"), 0);
    ASSERT_EQ(key.Create(RegRoot::CurrentUser, "SOFTWARE\\MEROVEX\\Sub"), 0);
    EXPECT_EQ(posix::FindRegistryKey(RegRoot::CurrentUser, "software\\merovex")->name, "Merovex");
    EXPECT_EQ(posix::FindRegistryKey(RegRoot::CurrentUser, "software\\merovex\\sub")->name, "Sub");
    EXPECT_TRUE(posix::RegistryKeyExists(RegRoot::CurrentUser, "Software\\Merovex\\Sub"));
    EXPECT_FALSE(posix::RegistryKeyExists(RegRoot::LocalMachine, "Software\\Merovex")) << "two separate roots";
}

// With writes denied under LocalMachine, Create of a new key gives access-denied, leaves the
// RegKey closed and makes nothing. Create of an existing key only opens it and succeeds, but
// SetString is refused and the old value stays. CurrentUser is not affected. Once the denial is
// lifted, the same open key can write.
TEST_F(Registry, DeniedWritesFailWithAccessDeniedAndChangeNothing) {
    posix::SetRegistryValue(RegRoot::LocalMachine, "Software\\Existing", "Kept", RegValueType::String, "old");
    posix::DenyRegistryWrites(RegRoot::LocalMachine, true);

    RegKey key;
    EXPECT_EQ(key.Create(RegRoot::LocalMachine, "Software\\Existing\\New"), kErrorAccessDenied);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_FALSE(posix::RegistryKeyExists(RegRoot::LocalMachine, "Software\\Existing\\New"));
    ASSERT_EQ(key.Create(RegRoot::LocalMachine, "Software\\Existing"), 0) << "an existing key still opens";
    EXPECT_EQ(key.SetString("Kept", "new"), kErrorAccessDenied);
    std::string data;
    ASSERT_TRUE(posix::GetRegistryValue(RegRoot::LocalMachine, "Software\\Existing", "Kept", data));
    EXPECT_EQ(data, "old");

    RegKey user;
    EXPECT_EQ(user.Create(RegRoot::CurrentUser, "Software\\Merovex"), 0) << "the other root is not denied";
    posix::DenyRegistryWrites(RegRoot::LocalMachine, false);
    EXPECT_EQ(key.SetString("Kept", "new"), 0);
}

// Only Create and SetString are journalled, with the path spelled as the caller gave it, as in
// "software\\seeded". An empty value name shows as "@", and creating the root gives just "reg
// create HKCU". Open, Query and the seeding call leave no entry.
TEST_F(Registry, ChangesAreJournalledAsTheCallerSpeltThemAndReadsAreNot) {
    posix::SetRegistryValue(RegRoot::LocalMachine, "Software\\Seeded", "", RegValueType::String, "x");
    RegKey key;
    ASSERT_EQ(key.Create(RegRoot::CurrentUser, "Software\\Merovex"), 0);
    ASSERT_EQ(key.SetString("Install_Path", "C:\\x"), 0);
    ASSERT_EQ(key.Open(RegRoot::LocalMachine, "software\\seeded"), 0);
    RegValueType type{};
    std::string data;
    ASSERT_EQ(key.Query("", type, data), 0);
    ASSERT_EQ(key.SetString("", "y"), 0);
    EXPECT_EQ(key.Create(RegRoot::CurrentUser, ""), 0);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{
                                 "reg create HKCU\\Software\\Merovex",
                                 "reg set HKCU\\Software\\Merovex Install_Path=C:\\x",
                                 "reg set HKLM\\software\\seeded @=y",
                                 "reg create HKCU",
                             }));
}

// ResetStandins clears the store under a key that is still open. SetString through that key then
// fails and does not bring the key back.
TEST_F(Registry, AHandleThatOutlivesAResetFindsItsKeyGone) {
    RegKey key;
    ASSERT_EQ(key.Create(RegRoot::CurrentUser, "Software\\Merovex"), 0);
    posix::ResetStandins();
    EXPECT_NE(key.SetString("x", "y"), 0);
    EXPECT_FALSE(posix::RegistryKeyExists(RegRoot::CurrentUser, "Software\\Merovex"));
}
#endif
