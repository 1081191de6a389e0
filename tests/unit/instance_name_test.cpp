/*
 * Turns folder paths into object names and checks that letter case does not matter, that other
 * folders get other names and that a very long path gives a name of the same length.
 */
#include "core/instance_name.h"
#include <gtest/gtest.h>
#include <string>
#include <wchar.h>

namespace {
// Takes the folder by value because the fold works in place; it has to come first, or the letter
// case would reach the name.
std::wstring name_of(std::wstring folder)
{
    fold_ascii_upper(&folder[0]);
    wchar_t out[instance_name_chars];
    instance_object_name(folder.c_str(), out);
    return out;
}
}  // namespace

TEST(InstanceName, OneNameAFolderWhateverItsLetterCase)
{
    std::wstring name = name_of(L"C:\\Games\\Lornvale");
    EXPECT_EQ(name.rfind(L"Local\\Lornvale Dizido launcher ", 0), 0u) << "in the session's namespace";
    EXPECT_EQ(name.size(), 31u + 16u);
    // The search starts behind the one backslash allowed, at index 5.
    EXPECT_EQ(name.find(L'\\', 6), std::wstring::npos) << "no further backslash";
    EXPECT_EQ(name_of(L"c:\\GAMES\\lornvale"), name);

    const wchar_t* others[] = {L"C:\\Games\\Lornvale2", L"D:\\Games\\Lornvale", L"C:\\Games", L""};
    for (const wchar_t* other : others)
        EXPECT_NE(name_of(other), name) << other;
    EXPECT_EQ(name_of(std::wstring(32000, L'x')).size(), name.size()) << "any length gives a valid name";
}
