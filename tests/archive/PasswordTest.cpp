// Traditional encryption: the header check and the driver's search for a
// password that opens an entry.
#include <gtest/gtest.h>

#include "archive/UnZIP.h"
#include "archive/decoders/Decryption.h"
#include "platform/FileSystem.h"
#include "tests/support/ZipRun.h"
#include "tools/zipbuilder/ZipBuilder.h"

using namespace mx::archive;
using mx::test::ZipRun;
using mx::zipbuilder::BuildZip;
using mx::zipbuilder::ZipEntrySpec;
using Journal = std::vector<std::string>;

namespace {

// The 12-byte header as an encrypting archiver writes it, check byte last.
void EncryptedHeader(const std::string& password, std::uint8_t check, std::uint8_t out[12]) {
    // Encrypts eleven filler bytes, 0x40 to 0x4A, and then the check byte with keys started from
    // the password. Each plain byte is fed back into UpdateKeys, so only the same password
    // decrypts the header.
    ZipKeys keys;
    keys.InitKeys(password);
    for (int i = 0; i < 12; ++i) {
        auto plain = static_cast<std::uint8_t>(i == 11 ? check : 0x40 + i);
        out[i] = plain ^ keys.DecryptByte();
        keys.UpdateKeys(plain);
    }
}

ZipEntrySpec Secret(const std::string& name, const std::string& data, const std::string& password) {
    return {.name = name, .data = data, .password = password};
}

// Writes the entries as an archive and extracts it with what the test has set.
Journal ExtractAll(ZipRun& r, const std::vector<ZipEntrySpec>& entries) {
    r.Prepare(BuildZip(entries).bytes, "s.zip");
    return r.Extract();
}

} // namespace

// With flag bit 3 (value 8) clear, the check byte must equal the CRC's top byte, 0xAB here. With
// it set, it must equal the high byte of the DOS time, 0xCD from 0x5A5ACD00. Each flag is tried
// with the right byte and with the wrong one.
TEST(Decryption, CheckByteComesFromTheCrcOrFromTheTime) {
    const std::uint32_t crc = 0xAB123456, dosDateTime = 0x5A5ACD00;
    struct Case {
        std::uint16_t flags;
        std::uint8_t check;
        bool fits;
    };
    for (Case c : {Case{0, 0xAB, true}, {0, 0xCD, false}, {8, 0xCD, true}, {8, 0xAB, false}}) {
        // The encrypted header sits in the upper twelve bytes.
        std::uint8_t work[24];
        EncryptedHeader("secret", c.check, work + 12);
        ZipKeys keys;
        EXPECT_EQ(CheckPassword(keys, work, 12, c.flags, crc, dosDateTime, "secret"), c.fits);
        EXPECT_EQ(work[11], c.check) << "the decrypted header lands in the first half";
    }
}

// The header would match (check 0x12 against CRC 0x12000000), yet an empty password is refused and
// the keys set to {1, 2, 3} stay as they were.
TEST(Decryption, EmptyPasswordNeverFitsAndLeavesTheKeys) {
    std::uint8_t work[24];
    EncryptedHeader("", 0x12, work + 12);
    ZipKeys keys{1, 2, 3};
    EXPECT_FALSE(CheckPassword(keys, work, 12, 0, 0x12000000, 0, ""));
    EXPECT_EQ(keys.Key0, 1u);
    EXPECT_EQ(keys.Key2, 3u);
}

// After a wrong try and then the right one, tried must end with the same keys as direct, which saw
// only the right password. A failed try therefore leaves nothing that changes the next.
TEST(Decryption, AWrongTryFirstChangesNothingForTheRightOne) {
    std::uint8_t work[24], alone[24];
    EncryptedHeader("right", 0x77, work + 12);
    std::copy(work + 12, work + 24, alone + 12);
    ZipKeys tried, direct;
    CheckPassword(tried, work, 12, 0, 0x77000000, 0, "wrong");
    EXPECT_TRUE(CheckPassword(tried, work, 12, 0, 0x77000000, 0, "right"));
    EXPECT_TRUE(CheckPassword(direct, alone, 12, 0, 0x77000000, 0, "right"));
    EXPECT_EQ(tried.Key0, direct.Key0);
    EXPECT_EQ(tried.Key1, direct.Key1);
    EXPECT_EQ(tried.Key2, direct.Key2);
}

// DecryptBuffer on three zero bytes must equal decrypting byte by byte with DecryptByte and
// feeding each plain byte to UpdateKeys, as b does.
TEST(Decryption, KeyScheduleMatchesTheKnownStartAndOneStep) {
    ZipKeys keys;
    keys.InitKeys("");
    EXPECT_EQ(keys.Key0, 0x12345678u);
    EXPECT_EQ(keys.Key1, 0x23456789u);
    EXPECT_EQ(keys.Key2, 0x34567890u);
    std::uint8_t data[3] = {0, 0, 0};
    ZipKeys a, b;
    a.InitKeys("pw");
    b.InitKeys("pw");
    a.DecryptBuffer(data, 3);
    for (std::uint8_t d : data) {
        std::uint8_t p = static_cast<std::uint8_t>(0 ^ b.DecryptByte());
        EXPECT_EQ(d, p);
        b.UpdateKeys(p);
    }
}

// Listed passwords are tried in order without any owner event: "wrong" fails quietly and "open
// sesame" opens the entry.
TEST(PasswordProcedure, AListedPasswordOpensTheEntry) {
    ZipRun r;
    r.z.SetPasswords({"wrong", "open sesame"});
    EXPECT_EQ(ExtractAll(r, {Secret("a.txt", "secret data", "open sesame")}),
              (Journal{"activate", "begin a.txt 1", "end a.txt pass", "deactivate"}));
    EXPECT_EQ(r.dir.ReadFile("out\\a.txt"), "secret data");
}

TEST(PasswordProcedure, TheOwnerIsAskedOnceForEntriesSharingAPassword) {
    ZipRun r;
    r.owner.assignPasswordHandler = true;
    r.owner.passwordAnswers = {"pw"};
    EXPECT_EQ(ExtractAll(r, {Secret("a.txt", "one", "pw"), Secret("b.txt", "two", "pw")}),
              (Journal{"activate", "begin a.txt 1", "password a.txt []", "end a.txt pass", "begin b.txt 2",
                       "end b.txt pass", "deactivate"}));
    EXPECT_EQ(r.z.Passwords(), TStringList{"pw"});
    EXPECT_EQ(r.dir.ReadFile("out\\b.txt"), "two");
}

// With no handler, a failing list ends the entry as "fail" and writes no file, and b.txt is still
// extracted.
TEST(PasswordProcedure, AWrongListedPasswordWithoutHandlerPassesTheEntryOver) {
    ZipRun r;
    r.z.SetPasswords({"wrong"});
    EXPECT_EQ(
        ExtractAll(r, {Secret("a.txt", "one", "pw"), {.name = "b.txt", .data = "plain"}}),
        (Journal{"activate", "begin a.txt 1", "end a.txt fail", "begin b.txt 2", "end b.txt pass", "deactivate"}));
    EXPECT_FALSE(mx::platform::FindFirstExists(r.dir / "out\\a.txt"));
}

// The listed password fails, then each wrong answer is followed by error 26517. After the third,
// error 26522 ends a.txt, b.txt never begins, and "pw" is never asked for.
TEST(PasswordProcedure, ThreeWrongAnswersEndTheRun) {
    ZipRun r;
    r.z.SetPasswords({"listed"});
    r.owner.assignPasswordHandler = true;
    r.owner.recordElapsed = true;
    r.owner.passwordAnswers = {"no1", "no2", "no3", "pw"};
    EXPECT_EQ(ExtractAll(r, {Secret("a.txt", "one", "pw"), {.name = "b.txt", .data = "plain"}}),
              (Journal{"activate", "begin a.txt 1", "password a.txt [listed]", "error 26517 a.txt", "password a.txt []",
                       "error 26517 a.txt", "password a.txt []", "error 26517 a.txt", "error 26522 a.txt",
                       "end a.txt fail", "elapsed", "deactivate"}));
}

// With no answers, the single prompt leads straight to error 26522, and b.txt is not begun.
TEST(PasswordProcedure, DecliningToTryAgainEndsTheRunAfterThatEntry) {
    ZipRun r;
    r.owner.assignPasswordHandler = true;
    EXPECT_EQ(ExtractAll(r, {Secret("a.txt", "one", "pw"), {.name = "b.txt", .data = "plain"}}),
              (Journal{"activate", "begin a.txt 1", "password a.txt []", "error 26522 a.txt", "end a.txt fail",
                       "deactivate"}));
}

// Bytes above 0x7F in the password must go into the keys unchanged.
TEST(PasswordProcedure, PasswordBytesAreUsedAsStored) {
    ZipRun r;
    const std::string password = "p\xE4\xDF\xFFw";
    r.z.SetPasswords({password});
    ZipEntrySpec e = Secret("a.txt", "data", password);
    e.dataDescriptor = true; // checked against the time byte
    EXPECT_EQ(ExtractAll(r, {e}), (Journal{"activate", "begin a.txt 1", "end a.txt pass", "deactivate"}));
}
