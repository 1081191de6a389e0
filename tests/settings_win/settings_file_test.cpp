// lv.ini written through its temporary file, in process under Wine: a link
// at lv.ini.tmp (a hard link here, to a file of the player's) is never
// written through.
#include "e2e/harness.h"
#include "settings/settings_file.h"
#include <gtest/gtest.h>
#include <string.h>

using namespace e2e;

TEST(SettingsFile, ALinkAtTheTemporaryNameLeavesItsFileAsItIs)
{
    release r;
    const char players[] = "a file of the player's";
    const char settings[] = "renderer=software\n";
    r.write(L"players.txt", players);
    ASSERT_TRUE(CreateHardLinkW(r.path(L"lv.ini.tmp").c_str(), r.path(L"players.txt").c_str(), nullptr))
        << GetLastError();
    EXPECT_EQ(write_settings_file(r.path(L"lv.ini").c_str(), r.path(L"lv.ini.tmp").c_str(), settings,
                                  strlen(settings)),
              settings_written);
    EXPECT_EQ(r.read(L"players.txt"), players);
    EXPECT_EQ(r.read(L"lv.ini"), settings);
    EXPECT_FALSE(r.exists(L"lv.ini.tmp"));
}
