// A release on a volume with no free space left (a small tmpfs that
// tests/run_all.sh mounts and names in LV_FULL_VOLUME): the launcher's own
// writes fail, yet it neither crashes nor hangs, the setup output reaches
// the pane, the status comes out, and no cut or temporary lv.ini is left.
#include "e2e/harness.h"
#include "e2e/ui_driver.h"
#include <gtest/gtest.h>
#include <stdlib.h>

using namespace e2e;

namespace {

// Fills the volume of folder until not one more byte can be written.
// Returns the bytes written.
unsigned long long fill_volume(const std::wstring& folder)
{
    HANDLE f = CreateFileW((folder + L"\\filler.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 0;
    static char chunk[1 << 16];
    unsigned long long total = 0;
    for (DWORD size = sizeof chunk; size > 0; size /= 2) {
        DWORD written = 0;
        while (WriteFile(f, chunk, size, &written, nullptr) && written == size)
            total += written;
    }
    CloseHandle(f);
    return total;
}

std::string output_lines(int count)
{
    std::string scenario;
    for (int i = 1; i <= count; ++i)
        scenario += "print building step " + std::to_string(i) + "\n";
    return scenario;
}

}  // namespace

TEST(FullDisk, LauncherGoesOnWhenNothingCanBeWritten)
{
    const char* volume = getenv("LV_FULL_VOLUME");
    if (!volume || !*volume) {
        const char* why = getenv("LV_FULL_VOLUME_MISSING");
        GTEST_SKIP() << "no full volume: "
                     << (why && *why ? why : "LV_FULL_VOLUME names none (tests/run_all.sh mounts one as root)");
    }
    std::wstring folder = wide(volume) + L"\\release";
    CreateDirectoryW(folder.c_str(), nullptr);
    DeleteFileW((wide(volume) + L"\\filler.bin").c_str());
    release r(release::at_folder{folder});
    r.install_build();
    r.vulkan_loader("device 2 403000 1 Discrete\n");
    r.setup_script(output_lines(40) + "print @done\nexit 0\n");
    // An earlier start's line, which no write on the full volume may take away.
    const std::string earlier = "09:41:07 an earlier start's last line\n";
    r.write(L"logs\\launcher.log", earlier);
    ASSERT_GT(fill_volume(wide(volume)), 0u);
    std::string log_before = r.read(L"logs\\launcher.log");
    ASSERT_EQ(log_before, earlier);

    // Window mode: every output line reaches the pane; the run ends "Ready."
    // and closes with status 0.
    {
        launch l = r.start(L"--setup --no-start");
        ui_driver ui(l.id);
        ASSERT_TRUE(ui.found());
        EXPECT_TRUE(ui.wait_text(ui.status, L"Ready."));
        std::wstring pane = ui.text(ui.output);
        for (int i = 1; i <= 40; ++i)
            EXPECT_NE(pane.find(L"building step " + std::to_wstring(i) + L"\r\n"), std::wstring::npos) << i;
        ui.click(ui.close);
        EXPECT_EQ(l.wait(30000), exit_ok);
    }
    EXPECT_FALSE(r.exists(L"lv.ini"));
    EXPECT_FALSE(r.exists(L"lv.ini.tmp"));

    // Batch: the same setup, the status still comes out.
    EXPECT_EQ(r.run(L"--batch --setup --no-start", 30000), exit_ok);
    EXPECT_FALSE(r.exists(L"lv.ini"));
    EXPECT_FALSE(r.exists(L"lv.ini.tmp"));
    // Whatever part of the log fitted in the volume's last free bytes, what
    // was there before is still there.
    EXPECT_EQ(r.read(L"logs\\launcher.log").compare(0, log_before.size(), log_before), 0);

    // Once there is room again, the next setup writes lv.ini whole.
    DeleteFileW((wide(volume) + L"\\filler.bin").c_str());
    EXPECT_EQ(r.run(L"--batch --setup --no-start", 30000), exit_ok);
    EXPECT_NE(r.read(L"lv.ini").find("renderer = gpu        # Vulkan GPU found: Discrete\r\n"), std::string::npos);
}
