/*
 * Checks two small helpers: a list that stores its own copy of each added entry record and
 * releases them all on Done, and a timer that sets Elapsed from its start and stop ticks.
 */
#include <gtest/gtest.h>

#include "archive/KelFileList.h"
#include "archive/KelTimer.h"

using namespace mx::archive;

TEST(KelFileList, KeepsCopiesForOneRunOnly) {
    TkelFileList list;
    list.Init();
    EXPECT_EQ(list.RecordSize, 22);
    TEntryRecord r{1, 8, 100, 50, 70, 0x20};
    EXPECT_TRUE(list.Add(r));
    r.Method = 0; // the list holds a copy, not the caller's record
    EXPECT_TRUE(list.Add(r));
    list.TotalPacked = 100;
    ASSERT_EQ(list.Count, 2);
    EXPECT_EQ(std::uint32_t{(*list.Items)[0].Method}, 8u);
    EXPECT_EQ(std::uint32_t{(*list.Items)[1].Method}, 0u);
    list.Done();
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.TotalPacked, 0);
    EXPECT_FALSE(list.Items);
}

TEST(KelTimer, MeasuresSecondsBetweenStartAndStop) {
    TkelTimer t;
    t.Elapsed = 5.0f;
    t.Start();
    EXPECT_EQ(t.Elapsed, 0.0f);
    t.Stop();
    EXPECT_GE(t.Elapsed, 0.0f);
    EXPECT_LT(t.Elapsed, 5.0f);
    // Elapsed is the tick difference read as a signed 32-bit count of milliseconds and divided by
    // 1000.
    EXPECT_FLOAT_EQ(t.Elapsed, static_cast<float>(static_cast<std::int32_t>(t.StopTick - t.StartTick) / 1000.0));
}
