/*
 * Checks that joined paths are either whole or empty, that a cut copy is reported, and that the
 * longest allowed install folder still leaves room for the deepest path.
 */
#include "core/release_paths.h"
#include "core/text.h"
#include <gtest/gtest.h>
#include <string>
#include <wchar.h>

TEST(Text, JoinPathRefusesWhatDoesNotFit)
{
    wchar_t out[12];
    EXPECT_EQ(join_path(out, 12, L"C:\\a", L"bin\\x"), 1);   // 10 characters
    EXPECT_STREQ(out, L"C:\\a\\bin\\x");
    EXPECT_EQ(join_path(out, 12, L"C:\\a", L"bin\\xy"), 1);  // 11 characters and the terminator
    EXPECT_EQ(join_path(out, 12, L"C:\\a", L"bin\\xyz"), 0);
    EXPECT_STREQ(out, L"");                                  // never a cut path
}

TEST(Text, CopyTextSaysWhenItCut)
{
    wchar_t out[4];
    EXPECT_EQ(copy_text(out, 4, L"abc"), 1);
    // Unlike join_path, a copy that does not fit keeps what fits: three characters and the
    // terminator.
    EXPECT_EQ(copy_text(out, 4, L"abcd"), 0);
    EXPECT_STREQ(out, L"abc");
}

TEST(ReleasePaths, LongestFolderLeavesRoomForEveryPath)
{
    // The deepest path formed is a recording's pad file.
    EXPECT_EQ(longest_relative_path(), wcslen(L"recordings\\20260101-120000\\pad.txt"));
    // The deepest path has 34 characters, so 260 less those, a separator and the terminator leaves
    // 224 for the folder; one more must fail.
    size_t max_dir = max_install_dir_chars(260);
    std::wstring dir(max_dir, L'd');
    wchar_t out[260];
    EXPECT_EQ(join_path(out, 260, dir.c_str(), rel::recording_pad_example), 1);
    dir += L'd';
    EXPECT_EQ(join_path(out, 260, dir.c_str(), rel::recording_pad_example), 0);
}
