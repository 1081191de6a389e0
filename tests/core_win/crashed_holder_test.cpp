// A second start's look at a launcher of this folder that may have crashed,
// in process under Wine: an object at the crash marker's name that is not
// the crash report's is never taken for a launcher that runs without a
// word, and the wait for a crashed launcher's box is time, however long
// each pause between two looks takes.
#include "crash/crash_marker.h"
#include "claim/crashed_holder.h"
#include "core/launcher_state.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// launcher_state's folder for the test, with its log read back.
struct holder_folder {
    std::wstring dir, log;
    holder_folder()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        dir = std::wstring(temp) + L"lv-crashed-holder";
        log = dir + L"\\logs\\launcher.log";
        CreateDirectoryW(dir.c_str(), nullptr);
        wcscpy(launcher_state.install_dir, dir.c_str());
    }
    ~holder_folder()
    {
        DeleteFileW(log.c_str());
        RemoveDirectoryW((dir + L"\\logs").c_str());
        RemoveDirectoryW(dir.c_str());
    }
    // The log's lines without their "hh:mm:ss " stamps; the log goes.
    std::vector<std::string> take_lines() const
    {
        std::string bytes(4096, '\0');
        DWORD n = 0;
        HANDLE file = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ReadFile(file, &bytes[0], (DWORD)bytes.size(), &n, nullptr);
            CloseHandle(file);
        }
        bytes.resize(n);
        DeleteFileW(log.c_str());
        std::vector<std::string> lines;
        for (size_t at = 0, end; at < bytes.size(); at = end + 1) {
            end = bytes.find('\n', at);
            lines.push_back(bytes.substr(at + 9, end - at - 9));
        }
        return lines;
    }
};

std::wstring marker_name()
{
    wchar_t name[crash_marker_name_chars];
    crash_marker_name(name, GetCurrentProcessId());
    return name;
}

// A section of the marker's name that no one may open.
HANDLE closed_section()
{
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    ACL empty;
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
    return CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, 4096, marker_name().c_str());
}

void WINAPI slow_sleep(DWORD ms)
{
    Sleep(ms * 20);
}

}  // namespace

TEST(CrashedHolder, AMarkerThatIsNotTheReportsIsNotTakenForALiveLauncher)
{
    holder_folder folder;
    launcher_state.batch = 1;
    const std::string unknown = "another launcher runs from this folder (process " +
                                std::to_string(GetCurrentProcessId()) +
                                "), but whether it crashed cannot be told: its crash marker ";
    const std::string refused = "; nothing was handed over";
    const std::string told = "message: Lornvale Dizido is already running from this folder.";
    const struct {
        const char* name;
        std::function<HANDLE()> make;   // the object at the marker's name, or null
        std::vector<std::string> logged;
    } cases[] = {
        {"none", [] { return (HANDLE) nullptr; }, {}},
        {"an event of its name", [] { return CreateEventW(nullptr, TRUE, FALSE, marker_name().c_str()); },
         {unknown + "cannot be opened (Windows error 6)" + refused, told}},
        {"a section of another program's, unmarked",
         [] { return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, marker_name().c_str()); },
         {unknown + "holds no crash report (Windows error 13)" + refused, told}},
        {"a section closed to us", closed_section, {unknown + "cannot be opened (Windows error 5)" + refused, told}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE object = c.make();
        lock_record holder = {GetCurrentProcessId(), 0};
        EXPECT_EQ(answered_crashed_holder(&holder), c.logged.empty() ? 0 : 1);
        EXPECT_EQ(folder.take_lines(), c.logged);
        if (object)
            CloseHandle(object);
    }
    launcher_state.batch = 0;
}

// The crash report's box does not come: it is looked for 1 s on the clock,
// however long each pause takes (twenty times as long as asked here; a
// count of twenty pauses would be 20 s).
TEST(CrashedHolder, LooksForTheBoxForASecondOnTheClock)
{
    holder_folder folder;
    launcher_state.batch = 0;
    HANDLE go_on = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> box_thread{0};
    std::thread without_box([&] {
        box_thread = GetCurrentThreadId();
        WaitForSingleObject(go_on, INFINITE);
    });
    while (!box_thread)
        Sleep(10);
    HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(crash_marker),
                                        marker_name().c_str());
    ASSERT_NE(section, nullptr);
    auto* marker = (crash_marker*)MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0);
    ASSERT_NE(marker, nullptr);
    marker->box_thread = box_thread;
    marker->box_coming = 1;
    marker->mark = crash_marker_mark;

    crashed_holder_seams kept = holder_check_seams;
    holder_check_seams.sleep = slow_sleep;
    lock_record holder = {GetCurrentProcessId(), 0};
    ULONGLONG started = GetTickCount64();
    EXPECT_EQ(answered_crashed_holder(&holder), 1);
    ULONGLONG took = GetTickCount64() - started;
    holder_check_seams = kept;
    EXPECT_LT(took, 5000u) << "the box was looked for during " << took << " ms";
    EXPECT_EQ(folder.take_lines(), std::vector<std::string>{"another launcher runs from this folder (process " +
                                                            std::to_string(GetCurrentProcessId()) +
                                                            "), but it crashed"});

    UnmapViewOfFile(marker);
    CloseHandle(section);
    SetEvent(go_on);
    without_box.join();
    CloseHandle(go_on);
}
