/*
 * Builds lock records with the code's own writer and hands the bytes to its reader, once as
 * written and once spoiled in a single respect, so that each refusal has one cause. The reader is
 * also told its own process id, because a record naming the reader itself does not count. The byte
 * layout is pinned too, since the writing and the reading process share nothing but the file.
 */
#include "claim/folder_lock_record.h"
#include <gtest/gtest.h>
#include <string.h>
#include <vector>

namespace {
std::vector<unsigned char> bytes_of(uint32_t process_id, uint64_t window)
{
    lock_record record = {process_id, window};
    std::vector<unsigned char> bytes(lock_record_bytes);
    write_lock_record(&record, bytes.data());
    return bytes;
}

int read(const std::vector<unsigned char>& bytes, uint32_t reader, lock_record* out)
{
    return read_lock_record(bytes.data(), bytes.size(), reader, out);
}
}  // namespace

TEST(FolderLockRecord, WhatTheOwnerWroteComesBack)
{
    // The last window has bit 31 set and its upper half filled with ones, the sign-extended form
    // of 0x80000000, and must come back; the plain 0x80000000 is refused in the next test.
    const struct {
        uint32_t process_id;
        uint64_t window;
    } cases[] = {{1234, 0}, {0xFFFFFFFCu, 0x0002013Au}, {8, 0x7FFFFFFFu}, {12, 0xFFFFFFFF80000000ull}};
    for (const auto& c : cases) {
        lock_record out = {};
        ASSERT_EQ(read(bytes_of(c.process_id, c.window), 4, &out), 1) << c.process_id;
        EXPECT_EQ(out.process_id, c.process_id);
        EXPECT_EQ(out.window, c.window);
    }
    // Distinct bytes show the order: id 0x01020304 lies as 04 03 02 01 after the four-byte mark.
    // The comparison stops at byte 16, before the check.
    std::vector<unsigned char> bytes = bytes_of(0x01020304u, 0x0A0B0C0Du);
    EXPECT_EQ(memcmp(bytes.data(), "LVL1\x04\x03\x02\x01\x0D\x0C\x0B\x0A\0\0\0\0", 16), 0) << "little-endian";
}

// Whatever lies in the file, only a whole, checked record of another
// process counts; nothing else may name a process or a window.
TEST(FolderLockRecord, EveryFieldIsChecked)
{
    std::vector<unsigned char> good = bytes_of(1234, 0x2013A);
    std::vector<unsigned char> longer = good, flipped_mark = good, flipped_id = good, flipped_window = good,
                               flipped_check = good;
    longer.push_back(0);
    flipped_mark[0] ^= 1;
    // The spoiled values stay plausible, so only the check can tell: id 1234 becomes 1235, and
    // window 0x2013A becomes 0x2003A.
    flipped_id[4] ^= 1;
    flipped_window[9] ^= 1;
    flipped_check[19] ^= 1;
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        uint32_t reader;
    } cases[] = {
        {"an empty file (the owner has not written yet)", {}, 4},
        {"a cut record", std::vector<unsigned char>(good.begin(), good.end() - 1), 4},
        {"a longer file", longer, 4},
        {"another mark", flipped_mark, 4},
        {"a changed process id", flipped_id, 4},
        {"a changed window", flipped_window, 4},
        {"a changed check", flipped_check, 4},
        {"process id 0", bytes_of(0, 0), 4},
        {"the reader itself", good, 1234},
        {"a window beyond 32 bits", bytes_of(1234, 0x100000000ull), 4},
        {"a window not sign-extended", bytes_of(1234, 0x80000000u), 4},
        {"zeros", std::vector<unsigned char>(lock_record_bytes), 4},
    };
    for (const auto& c : cases) {
        // Preset values, so that a refusing reader that wrote the process id would show.
        lock_record out = {77, 88};
        EXPECT_EQ(read(c.bytes, c.reader, &out), 0) << c.name;
        EXPECT_EQ(out.process_id, 77u) << c.name << ": left as it was";
    }
    lock_record out = {};
    EXPECT_EQ(read(good, 0, &out), 1) << "reader 0 excludes no one";
}
