// The layer under the decoders: counting, progress steps, the bit reader and
// the end-of-entry reports, driven directly over a scratch archive file.
#include <gtest/gtest.h>

#include "archive/Messages.h"
#include "archive/decoders/DecoderIO.h"
#include "platform/File.h"
#include "tests/support/DecodeHarness.h"
#include "tests/support/TempFolder.h"

using namespace mx::archive;
using mx::test::Decode;
using mx::test::DecodeRequest;
using mx::test::TempFolder;

namespace {

// The decoder layer reading packed bytes straight from a scratch file, with
// no component around it.
struct DirectIO {
    // Everything the tests need lives in one object: the scratch folder and the open file must
    // outlive `io`, which reads from them.
    TempFolder dir;
    RunCounters c;
    mx::platform::File archive;
    DiscardSink sink; // these tests look at the input side
    std::unique_ptr<DecoderIO> io;
    std::vector<int> progress;

    DirectIO(const std::string& packed, TProgressMode mode, std::uint8_t percent) {
        // The trailer sits past the entry's packed bytes in the file, so a test can show that
        // reads stop at the entry's end and not at the file's end.
        dir.WriteFile("p.bin", packed + "TRAILING");
        archive.OpenRead(dir / "p.bin");
        io = std::make_unique<DecoderIO>(c, archive, sink);
        auto size = static_cast<std::int32_t>(packed.size());
        // The entry's packed size is the length of `packed`, which is the limit `NextInByte`
        // counts down in `PackedLeft`.
        io->BeginEntry(DecodeParams{8, 0, size, 0});
        // Here the archive holds this entry alone; a test that wants a larger run total resets it,
        // as the chunk test does.
        c.ArchiveLeft = size;
        // Each report's percent is appended to `progress`, so a test compares the whole sequence
        // at once.
        io->Progress = ProgressPlan{mode == byFile, percent, size, [this](std::uint8_t p) { progress.push_back(p); }};
        // This sets `ProgressStep` from the percent and the size: 5% of 1000 bytes gives the step
        // of 50 checked below.
        io->StartProgress(size, size);
    }
};

} // namespace

TEST(DecoderIO, PercentRoundsHalvesToEvenAndCaps) {
    struct Case {
        std::int32_t part, whole;
        int percent;
    };
    // Worked cases: 1/8 is 12.5 and goes to the even 12, 3/8 is 37.5 and goes to 38, 9/8 is capped
    // at 100, and a whole of zero or below, or a negative part, gives 0.
    for (Case c : {Case{1, 8, 12},
                   {3, 8, 38},
                   {1, 2, 50},
                   {1, 200, 0},
                   {3, 200, 2},
                   {9, 8, 100},
                   {5, 0, 0},
                   {5, -3, 0},
                   {0, 10, 0},
                   {-4, 10, 0}})
        EXPECT_EQ(PercentOf(c.part, c.whole), c.percent) << c.part << "/" << c.whole;
}

TEST(DecoderIO, SteppedReportsFireEachTimeTheCountPassesAStep) {
    DirectIO d(std::string(1000, 'x'), byFile, 5);
    EXPECT_EQ(d.c.ProgressStep, 50);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(d.io->NextInByte(), 'x');
    std::vector<int> expected;
    // A step of 50 over 1000 bytes makes twenty reports, at 5, 10, and so on up to 100.
    for (int p = 5; p <= 100; p += 5)
        expected.push_back(p);
    EXPECT_EQ(d.progress, expected);
    EXPECT_EQ(d.io->NextInByte(), -1) << "the entry's bytes are all read; the trailer stays unread";
    EXPECT_EQ(d.c.PackedLeft, 0);
}

TEST(DecoderIO, ReportsAndCancelsComeWithTheirByteAcrossChunks) {
    // Steps of 4096 put reports exactly on the ends of the 32 KB chunks; the
    // odd run total puts them anywhere else. Every byte must come back, be
    // counted, report when its count reaches a step, and a cancel asked for in
    // a report must stop the very next read.
    struct Case {
        TProgressMode mode;
        std::int32_t size, total;
        int cancelAtReport; // -1: never
    };
    // With 1%, 409600 bytes give a step of 4096, eight steps to each 32 KB chunk. The last case is
    // exactly three chunks and cancels in the first report.
    for (Case k :
         {Case{byFile, 409600, 409600, -1}, Case{byFile, 409600, 409600, 7}, Case{byArchive, 409600, 409600 + 777, -1},
          Case{byArchive, 409600, 409600 + 777, 12}, Case{byArchive, 98304, 98304, 0}}) {
        std::string packed(static_cast<std::size_t>(k.size), '\0');
        // The pattern repeats only every 251 bytes, so a byte taken from the wrong offset or chunk
        // fails the comparison.
        for (std::size_t i = 0; i < packed.size(); ++i)
            packed[i] = static_cast<char>(i * 7 % 251);
        DirectIO d(packed, k.mode, 1);
        d.io->Progress.TotalPacked = k.total;
        d.c.ArchiveLeft = k.total;
        // This is called again after the total changes, so `ProgressStep` is worked out from the
        // run total and not from the entry size.
        d.io->StartProgress(k.size, k.total);
        const std::int32_t step = d.c.ProgressStep;
        std::vector<std::int32_t> reportedAt, expectedAt;
        d.io->Progress.Report = [&](std::uint8_t) {
            reportedAt.push_back(d.c.PackedLeft);
            if (static_cast<int>(reportedAt.size()) == k.cancelAtReport + 1) d.c.CancelRequested = true;
        };
        std::int32_t read = 0;
        for (; read < k.size; ++read) {
            std::int32_t b = d.io->NextInByte();
            // The read that finds the input cancelled reports too, when its count
            // sits on a step.
            const std::int32_t watched = k.mode == byFile ? d.c.PackedLeft : d.c.ArchiveLeft;
            // Progress is counted on the entry in byFile mode and on the run in byArchive mode; a
            // report is expected whenever that count lands on a multiple of the step.
            if (watched % step == 0) expectedAt.push_back(d.c.PackedLeft);
            if (b < 0) break;
            ASSERT_EQ(b, static_cast<std::uint8_t>(packed[static_cast<std::size_t>(read)])) << read;
            ASSERT_EQ(d.c.PackedLeft, k.size - read - 1);
            ASSERT_EQ(d.c.ArchiveLeft, k.total - read - 1);
        }
        EXPECT_EQ(reportedAt, expectedAt) << k.size << " " << k.total;
        if (k.cancelAtReport < 0) {
            EXPECT_EQ(read, k.size);
        } else {
            ASSERT_GT(expectedAt.size(), static_cast<std::size_t>(k.cancelAtReport));
            // A report seen at `PackedLeft` x means size minus x bytes were read, and the read
            // right after it fails, so `read` stops at that number.
            EXPECT_EQ(read, k.size - expectedAt[static_cast<std::size_t>(k.cancelAtReport)]);
            EXPECT_EQ(d.c.PackedLeft, 0);
            // The cancel empties the entry's count, while the run count keeps only the bytes that
            // were really read.
            EXPECT_EQ(d.c.ArchiveLeft, k.total - read);
        }
    }
}

TEST(DecoderIO, AStepOfZeroBecomesTheWholeEntry) {
    DirectIO d(std::string(19, 'x'), byFile, 5);
    // 5% of 19 bytes rounds down to no bytes, so the step is widened to all 19 and the one report
    // comes at 100.
    EXPECT_EQ(d.c.ProgressStep, 19);
    for (int i = 0; i < 19; ++i)
        d.io->NextInByte();
    EXPECT_EQ(d.progress, std::vector<int>{100});
}

TEST(DecoderIO, AnEmptyEntryNeverDividesByZero) {
    DirectIO d("", byFile, 5);
    // With a step of 0, the check on each byte is never reached, because the first read already
    // finds nothing left.
    EXPECT_EQ(d.c.ProgressStep, 0);
    EXPECT_EQ(d.io->NextInByte(), -1);
    EXPECT_EQ(d.io->ReadBits(3), -1);
    EXPECT_TRUE(d.progress.empty()) << "an entry with nothing to read reports only at its end";
}

TEST(DecoderIO, ReadBitsTakesLowBitsFirstAndFailsPastTheEnd) {
    DirectIO d(std::string("\xB5\x01", 2), byFile, 5);
    EXPECT_EQ(d.io->ReadBits(3), 0b101);
    EXPECT_EQ(d.io->ReadBits(6), 0b110110); // 5 bits of 0xB5, then the low bit of 0x01
    EXPECT_EQ(d.io->ReadBits(9), -1) << "only 7 bits remain";
    EXPECT_EQ(d.io->ReadBits(1), -1) << "and they were consumed";

    // Here the eight bits asked for are exactly the eight left.
    DirectIO last(std::string("\xFF", 1), byFile, 5);
    EXPECT_EQ(last.io->ReadBits(8), 0xFF) << "a read that ends with the last bits still gives them";
}

TEST(DecoderIO, UnsupportedMethodsWriteNothingButStillReportTheEnd) {
    // Each value gives exactly one unsupported message and no output, yet the final report of 100
    // still comes.
    for (std::uint32_t method : {7u, 10u, 98u, 255u, 0x10000u}) {
        auto r = Decode(DecodeRequest{.method = method, .packed = "abc", .unpackedSize = 3});
        EXPECT_EQ(r.errors, std::vector<std::int32_t>{msgUnsupportedMethod}) << method;
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(r.progress, std::vector<int>{100});
    }
}

TEST(DecoderIO, StoredEntriesCopyExactlyTheirBytes) {
    auto empty = Decode(DecodeRequest{.method = 0, .packed = ""});
    EXPECT_EQ(empty.output, "");
    EXPECT_EQ(empty.crc, 0u);
    // The declared packed size is 50 but there are only 5 bytes and no trailer, so the input runs
    // dry and `PackedLeft` drops to 0.
    auto truncated = Decode(
        DecodeRequest{.method = 0, .packed = "short", .unpackedSize = 50, .trailing = "", .declaredPackedSize = 50});
    EXPECT_EQ(truncated.output, "short") << "what the archive holds is written, then the input ends";
    EXPECT_EQ(truncated.packedLeft, 0);
}
