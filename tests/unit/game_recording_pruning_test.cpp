/*
 * Fills a table with recording folder names, as a folder search would, and checks which of them
 * are picked as old. Gathering filters by kind and length and stops when the table is full;
 * sorting then puts the surplus at the front, lowest name first, and returns how many there are.
 * The count must be zeroed before the first name is gathered.
 */
#include "game/recording_pruning.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
// The number is padded to four digits, which keeps each name at 15 characters and makes text order
// equal number order: 9 gives 20260009-120000, below 20260010-120000.
std::wstring stamp(int i)
{
    wchar_t name[32];
    swprintf(name, 32, L"2026%04d-120000", i);
    return name;
}

std::vector<std::wstring> old_ones(const recording_names& table, int old)
{
    return std::vector<std::wstring>(table.names, table.names + old);
}
}  // namespace

TEST(RecordingChoice, GathersOnlyFoldersOfFifteenCharacters)
{
    auto table = std::make_unique<recording_names>();
    table->count = 0;
    const struct { const wchar_t* name; int is_folder; int taken; } cases[] = {
        {L"20260101-120000", 1, 1},
        {L"20260101-120001", 0, 0},    // a file that fits the pattern
        {L"20260101-1200000", 1, 0},   // 16 characters
        {L"2026011-120000", 1, 0},     // 14 characters
        {L"abcdefgh-ijklmn", 1, 1},    // the characters are not tested
    };
    for (const auto& c : cases)
        EXPECT_EQ(gather_recording(table.get(), c.name, c.is_folder), c.taken) << c.name;
    EXPECT_EQ(table->count, 2);
}

TEST(RecordingChoice, KeepsTheTwentyHighest)
{
    const struct { int count; int old; } cases[] = {{0, 0}, {20, 0}, {21, 1}, {25, 5}};
    for (const auto& c : cases) {
        auto table = std::make_unique<recording_names>();
        table->count = 0;
        for (int i = c.count; i > 0; --i)   // the search order is not sorted
            gather_recording(table.get(), stamp(i).c_str(), 1);
        // With 25 names the result is 5, and the first five entries are stamps 1 to 5 in rising
        // order; with 20 or fewer nothing is old.
        int old = sort_old_recordings(table.get());
        ASSERT_EQ(old, c.old) << c.count;
        std::vector<std::wstring> expected;
        for (int i = 1; i <= old; ++i)
            expected.push_back(stamp(i));
        EXPECT_EQ(old_ones(*table, old), expected) << c.count;
    }
}

TEST(RecordingChoice, StopsGatheringAt512)
{
    auto table = std::make_unique<recording_names>();
    table->count = 0;
    for (int i = 600; i > 0; --i)
        gather_recording(table.get(), stamp(i).c_str(), 1);
    ASSERT_EQ(table->count, recording_names_max);
    // Only the first 512 found (600 down to 89) count; 20 of them stay.
    EXPECT_EQ(sort_old_recordings(table.get()), 492);
    // The old part runs from stamp 89 at index 0 to 89 + 491 = 580; stamps 581 to 600 stay.
    EXPECT_EQ(std::wstring(table->names[0]), stamp(89));
    EXPECT_EQ(std::wstring(table->names[491]), stamp(580));
}
