// The launcher's own crash, caused from outside: a thread started inside
// the running launcher faults. The player gets a box and two files to send,
// a developer gets the place of the crash, and nothing the launcher started
// outlives it.
#include "e2e/harness.h"
#include "e2e/ui_driver.h"
#include <gtest/gtest.h>
#include <dbghelp.h>
#include <tlhelp32.h>
#include <stdio.h>
#include <string.h>

using namespace e2e;

namespace {

const DWORD access_violation = 0xC0000005;

// Where Lornvale.exe lies in process pid (0 when it cannot be seen).
uint64_t launcher_base(DWORD pid)
{
    uint64_t base = 0;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snap == INVALID_HANDLE_VALUE)
        return 0;
    MODULEENTRY32W m = {};
    m.dwSize = sizeof m;
    for (BOOL more = Module32FirstW(snap, &m); more && !base; more = Module32NextW(snap, &m))
        if (_wcsicmp(m.szModule, L"Lornvale.exe") == 0)
            base = (uint64_t)m.modBaseAddr;
    CloseHandle(snap);
    return base;
}

// The offset in Lornvale.exe of the function whose (mangled) name starts
// with prefix, read from the COFF symbol table of the build's Lornvale.dbg.
uint64_t function_offset(const std::string& prefix)
{
    std::string file;
    FILE* f = _wfopen((build_folder() + L"\\Lornvale.dbg").c_str(), L"rb");
    if (!f)
        return 0;
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        file.append(chunk, n);
    fclose(f);
    auto at = [&](size_t offset, size_t size) -> uint64_t {
        uint64_t v = 0;
        if (offset + size <= file.size())
            memcpy(&v, &file[offset], size);
        return v;
    };
    size_t header = at(0x3C, 4) + 4;   // past "PE\0\0"
    size_t sections = header + 20 + at(header + 16, 2);
    size_t symbols = at(header + 8, 4), count = at(header + 12, 4);
    size_t strings = symbols + count * 18;
    for (size_t i = 0; i < count; i += 1 + at(symbols + i * 18 + 17, 1)) {
        size_t s = symbols + i * 18;
        std::string name = at(s, 4) == 0 ? std::string(file.c_str() + std::min(file.size(), strings + at(s + 4, 4)))
                                         : std::string(file.c_str() + s, strnlen(file.c_str() + s, 8));
        int section = (int)(int16_t)at(s + 12, 2);
        if (section > 0 && name.compare(0, prefix.size(), prefix) == 0)
            return at(sections + (section - 1) * 40 + 12, 4) + at(s + 8, 4);
    }
    return 0;
}

bool process_running(const wchar_t* name)
{
    bool found = false;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W p = {};
    p.dwSize = sizeof p;
    for (BOOL more = Process32FirstW(snap, &p); more && !found; more = Process32NextW(snap, &p))
        found = _wcsicmp(p.szExeFile, name) == 0;
    CloseHandle(snap);
    return found;
}

// The exception stream of a minidump, read with dbghelp.
struct dump_facts {
    bool read = false;
    DWORD code = 0;
    uint64_t address = 0;
    bool lists_launcher = false;
};

dump_facts read_dump(const std::wstring& path)
{
    dump_facts d;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return d;
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    void* stream = nullptr;
    ULONG size = 0;
    if (view && MiniDumpReadDumpStream(view, ExceptionStream, nullptr, &stream, &size)) {
        auto* e = (MINIDUMP_EXCEPTION_STREAM*)stream;
        d.read = true;
        d.code = e->ExceptionRecord.ExceptionCode;
        d.address = e->ExceptionRecord.ExceptionAddress;
    }
    if (view && MiniDumpReadDumpStream(view, ModuleListStream, nullptr, &stream, &size)) {
        auto* list = (MINIDUMP_MODULE_LIST*)stream;
        for (ULONG i = 0; i < list->NumberOfModules; ++i) {
            auto* name = (MINIDUMP_STRING*)((char*)view + list->Modules[i].ModuleNameRva);
            std::wstring text(name->Buffer, name->Length / 2);
            d.lists_launcher |= text.size() >= 13 && _wcsicmp(text.c_str() + text.size() - 13, L"\\Lornvale.exe") == 0;
        }
    }
    if (view)
        UnmapViewOfFile(view);
    if (mapping)
        CloseHandle(mapping);
    CloseHandle(file);
    return d;
}

std::string hex(uint64_t v)
{
    char text[24];
    snprintf(text, sizeof text, "0x%llx", (unsigned long long)v);
    return text;
}

const char crash_prefix[] = "the launcher crashed: exception 0xc0000005 at ";
// The crash line names the dump it is about to write; the line after the
// dump says how it ended.
const char dump_part[] = "; writing minidump logs\\launcher-crash.dmp";
const char dump_written[] = "minidump logs\\launcher-crash.dmp written";

struct crash_case {
    const char* name;
    const wchar_t* args;
    bool in_launcher;   // the fault lies in Lornvale.exe's own code, else at address 8
};

class LauncherCrash : public ::testing::TestWithParam<crash_case> {};

}  // namespace

// In batch mode while the setup script runs, and in the window while it
// waits for the disc image. The thread either starts at an address where
// nothing is (the fault lies outside every module), or in a launcher
// function that reads through its pointer argument, given a bad one.
TEST_P(LauncherCrash, LeavesAReportAndEndsWithTheExceptionCode)
{
    const crash_case& c = GetParam();
    const bool window = wcsstr(c.args, L"--batch") == nullptr;
    release r;
    r.write(L"logs\\launcher-crash.dmp", "an older dump");
    r.setup_script(window ? "print @need-iso\nexit 0" : "pid script.pid\nwait-file go\nprint @done\ninstall-game\nexit 0");
    launch l = r.start(c.args);
    HWND launcher_window = nullptr;
    if (window) {
        ui_driver ui(l.id);
        ASSERT_TRUE(ui.found());
        ASSERT_TRUE(ui.wait_text(ui.status, L"Choose your disc image to begin."));
        launcher_window = ui.window;
    } else {
        ASSERT_TRUE(wait_until([&] { return r.exists(L"script.pid"); }));
    }

    uint64_t offset = c.in_launcher ? function_offset("_Z17format_crash_line") : 0;
    uint64_t base = launcher_base(l.id);
    ASSERT_TRUE(!c.in_launcher || (offset && base)) << "offset " << offset << " base " << base;
    uint64_t start = c.in_launcher ? base + offset : 8;
    HANDLE thread = CreateRemoteThread(l.process, nullptr, 0, (LPTHREAD_START_ROUTINE)start, (void*)8, 0, nullptr);
    ASSERT_NE(thread, nullptr) << GetLastError();
    CloseHandle(thread);

    if (window) {
        // The window goes: it would only offer what can no longer happen.
        EXPECT_TRUE(wait_until([&] { return !IsWindowVisible(launcher_window); }));
        box b = answer_box(l.id, L"Lornvale Dizido", IDOK);
        EXPECT_TRUE(b.found);
        EXPECT_EQ(b.text, L"The launcher stopped because of an error in the launcher itself.\n\nThe details are in "
                          L"logs\\launcher.log and logs\\launcher-crash.dmp (in " + r.dir() +
                          L"). If you report this, please attach those two files.");
    } else {
        EXPECT_FALSE(box_shown(l.id, L"Lornvale Dizido", 1000));
    }
    EXPECT_EQ(l.wait(), access_violation);

    // The report's lines come last, whole; nothing ran on after them.
    std::vector<std::string> log = r.log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back(), dump_written);
    const std::string& line = log[log.size() - 2];
    ASSERT_EQ(line.compare(0, strlen(crash_prefix), crash_prefix), 0) << line;
    std::string place = line.substr(strlen(crash_prefix));
    ASSERT_GE(place.size(), strlen(dump_part));
    EXPECT_EQ(place.substr(place.size() - strlen(dump_part)), dump_part) << line;
    place.resize(place.size() - strlen(dump_part));
    uint64_t fault = 8;
    if (c.in_launcher) {
        ASSERT_EQ(place.compare(0, 15, "Lornvale.exe+0x"), 0) << line;
        uint64_t at = strtoull(place.c_str() + 15, nullptr, 16);
        EXPECT_TRUE(at >= offset && at < offset + 0x100) << line << " (the function lies at " << hex(offset) << ")";
        fault = base + at;
    } else {
        EXPECT_EQ(place, "0x8");
    }

    dump_facts d = read_dump(r.path(L"logs\\launcher-crash.dmp"));
    EXPECT_TRUE(d.read) << "dbghelp cannot read the dump";
    EXPECT_EQ(d.code, access_violation);
    EXPECT_EQ(d.address, fault);
    EXPECT_TRUE(d.lists_launcher);

    // Neither the script nor a game is left, and Wine's debugger never came.
    if (!window) {
        DWORD pid = (DWORD)strtoul(r.read(L"script.pid").c_str(), nullptr, 10);
        HANDLE script = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
        if (script) {
            EXPECT_EQ(WaitForSingleObject(script, 10000), WAIT_OBJECT_0) << "the setup script still runs";
            CloseHandle(script);
        }
    }
    EXPECT_TRUE(r.game_record().empty()) << "a game was started";
    EXPECT_FALSE(process_running(L"winedbg.exe"));
    for (const std::string& entry : log)
        EXPECT_EQ(entry.rfind("message: ", 0), std::string::npos) << entry;

    // What a developer gets from the player: tests/symbolize_check.py reads it.
    if (c.in_launcher) {
        std::wstring sample = build_folder() + L"\\crash-sample";
        CreateDirectoryW(sample.c_str(), nullptr);
        EXPECT_TRUE(CopyFileW(r.path(L"logs\\launcher-crash.dmp").c_str(), (sample + L"\\launcher-crash.dmp").c_str(),
                              FALSE))
            << "cannot copy the dump into the crash sample (Windows error " << GetLastError() << ")";
        FILE* f = _wfopen((sample + L"\\line.txt").c_str(), L"wb");
        ASSERT_NE(f, nullptr);
        EXPECT_GT(fprintf(f, "%s\n", line.c_str()), 0);
        EXPECT_EQ(fclose(f), 0) << "the crash sample's line was not written whole";
    }
}

INSTANTIATE_TEST_SUITE_P(, LauncherCrash,
                         ::testing::Values(crash_case{"BatchSetupFaultOutsideModules", L"--batch", false},
                                           crash_case{"BatchSetupFaultInLauncher", L"--batch", true},
                                           crash_case{"WindowWaitsForImageFaultInLauncher", L"", true},
                                           crash_case{"WindowWaitsForImageFaultOutsideModules", L"", false}),
                         [](const ::testing::TestParamInfo<crash_case>& info) { return info.param.name; });

namespace {

std::wstring box_with_dump(const release& r)
{
    return L"The launcher stopped because of an error in the launcher itself.\n\nThe details are in "
           L"logs\\launcher.log and logs\\launcher-crash.dmp (in " + r.dir() +
           L"). If you report this, please attach those two files.";
}

std::wstring box_without_dump(const release& r)
{
    return L"The launcher stopped because of an error in the launcher itself.\n\nThe details are in "
           L"logs\\launcher.log (in " + r.dir() + L"). If you report this, please attach that file.";
}

std::string crash_line_start(DWORD code)
{
    char text[64];
    snprintf(text, sizeof text, "the launcher crashed: exception 0x%08lx at ", (unsigned long)code);
    return text;
}

bool ends_with(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

namespace {

class LauncherWindowCrash : public ::testing::TestWithParam<bool> {};

}  // namespace

// Another program posts or sends the window a message whose pointer points
// nowhere: the window's own thread faults while it waits for the disc image
// (a sent one reaches the window procedure through a callback from the
// system, where an exception may be swallowed). The report hides the window
// and shows its box from another thread; meanwhile the window takes
// nothing: a disc image dropped on Lornvale.exe is not handed over, no run
// starts.
TEST_P(LauncherWindowCrash, TakesNoImageWhileTheBoxIsUp)
{
    const bool sent = GetParam();
    release r;
    r.setup_script("print @need-iso\nexit 0");
    r.write(L"disc.iso", "the player's disc image");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Choose your disc image to begin."));

    if (sent) {
        DWORD_PTR answer;
        SendMessageTimeoutW(ui.window, WM_DPICHANGED, MAKEWPARAM(144, 144), 8, SMTO_NORMAL, 2000, &answer);
    } else {
        ASSERT_TRUE(PostMessageW(ui.window, WM_DPICHANGED, MAKEWPARAM(144, 144), 8)) << GetLastError();
    }
    EXPECT_TRUE(wait_until([&] { return !IsWindowVisible(ui.window); }));
    // The dump may take up to its 60 s limit on a busy machine.
    ASSERT_TRUE(wait_until(
        [&] { return ends_with(r.read(L"logs\\launcher.log"), dump_written + std::string("\n")); }, 90000));

    launch second = r.start(L"\"" + r.path(L"disc.iso") + L"\"");
    EXPECT_EQ(second.wait(), exit_failure);

    box b = answer_box(l.id, L"Lornvale Dizido", IDOK);
    EXPECT_TRUE(b.found);
    EXPECT_EQ(b.text, box_with_dump(r));
    EXPECT_EQ(l.wait(), access_violation);

    std::vector<std::string> log = r.log();
    for (const std::string& entry : log)
        EXPECT_EQ(entry.rfind("disc image chosen", 0), std::string::npos) << entry;
    EXPECT_EQ(r.python_calls().size(), 1u) << "a setup run started after the crash";
    std::string line;
    for (const std::string& entry : log)
        if (entry.rfind("the launcher crashed", 0) == 0)
            line = entry;
    EXPECT_EQ(line.compare(0, strlen(crash_prefix) + 15, crash_prefix + std::string("Lornvale.exe+0x")), 0) << line;
    EXPECT_TRUE(ends_with(line, dump_part)) << line;
    dump_facts d = read_dump(r.path(L"logs\\launcher-crash.dmp"));
    EXPECT_TRUE(d.read);
    EXPECT_EQ(d.code, access_violation);
    EXPECT_FALSE(process_running(L"winedbg.exe"));
}

INSTANTIATE_TEST_SUITE_P(, LauncherWindowCrash, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Sent" : "Posted");
                         });

// The window's own thread faults inside the loop of the box it shows (a
// failed run's): that box, which nothing answers any more, goes with the
// window, and the crash report's box is the only one left.
TEST(LauncherWindowCrashUnderItsBox, LeavesOnlyTheReportsBox)
{
    release r;
    r.setup_script("print @error The disc image could not be read.\nexit 3");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(box_shown(l.id, L"Lornvale Dizido", 30000));
    ASSERT_EQ(visible_boxes(l.id).size(), 1u);
    HWND failure_box = visible_boxes(l.id)[0];

    ASSERT_TRUE(PostMessageW(ui.window, WM_DPICHANGED, MAKEWPARAM(144, 144), 8)) << GetLastError();
    EXPECT_TRUE(wait_until([&] { return !IsWindowVisible(ui.window); }));
    EXPECT_TRUE(wait_until([&] { return !IsWindowVisible(failure_box); })) << "the failed run's box stayed up";
    ASSERT_TRUE(wait_until([&] {
        std::vector<HWND> boxes = visible_boxes(l.id);
        return boxes.size() == 1 && boxes[0] != failure_box;
    }));

    box b = answer_box(l.id, L"Lornvale Dizido", IDOK);
    EXPECT_TRUE(b.found);
    EXPECT_EQ(b.text, box_with_dump(r));
    EXPECT_EQ(l.wait(), access_violation);
    EXPECT_TRUE(contains(r.log(), "message: The disc image could not be read."));
}

namespace {

// A crash of the launcher's test copy (test-hooks/Lornvale.exe), which
// crashes on purpose right after its report is installed as LV_TEST_CRASH
// says: "overflow" (a stack overflow on its main thread, the window's
// thread, before the window is made),
// "writer-crash" and "writer-hang" (a fault, and the dump's writer crashes
// or hangs after writing a little), "missing-library" and "missing-function"
// (a call through a delay-load thunk into a library or function that is not
// there). With slow pauses (LV_TEST_SLOW_PAUSES) every pause of the report
// lasts twenty times as long as asked, as on a starved machine: its limits
// still hold in time.
struct hook_case {
    const char* name;
    const wchar_t* hook;
    bool window;
    DWORD code;
    const char* in_line;   // a part of the crash line
    const char* last;      // the log's last line: how the dump ended
    bool dump;
    bool slow_pauses = false;
};

class LauncherTestCrash : public ::testing::TestWithParam<hook_case> {};

}  // namespace

TEST_P(LauncherTestCrash, LeavesTheLineTheDumpAndTheBox)
{
    const hook_case& c = GetParam();
    release r;
    ASSERT_TRUE(CopyFileW((build_folder() + L"\\test-hooks\\Lornvale.exe").c_str(), r.path(L"Lornvale.exe").c_str(),
                          FALSE));
    r.write(L"logs\\launcher-crash.dmp", "an older dump");
    std::vector<std::wstring> env = {std::wstring(L"LV_TEST_CRASH=") + c.hook};
    if (c.slow_pauses)
        env.push_back(L"LV_TEST_SLOW_PAUSES=1");
    double started = now_ms();
    launch l = r.start(c.window ? L"" : L"--batch", env);
    if (c.window) {
        box b = answer_box(l.id, L"Lornvale Dizido", IDOK, 90000);
        EXPECT_TRUE(b.found);
        EXPECT_EQ(b.text, c.dump ? box_with_dump(r) : box_without_dump(r));
    } else {
        EXPECT_FALSE(box_shown(l.id, L"Lornvale Dizido", 1000));
    }
    EXPECT_EQ(l.wait(90000), c.code);
    if (c.slow_pauses) {
        // The writer's 2 s and a few pauses; a hundred pauses would be 40 s.
        EXPECT_LT(now_ms() - started, 20000.0);
    }

    std::vector<std::string> log = r.log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back(), c.last);
    const std::string& line = log[log.size() - 2];
    EXPECT_EQ(line.rfind(crash_line_start(c.code), 0), 0u) << line;
    EXPECT_NE(line.find(c.in_line), std::string::npos) << line;
    EXPECT_TRUE(ends_with(line, dump_part)) << line;
    if (c.dump) {
        dump_facts d = read_dump(r.path(L"logs\\launcher-crash.dmp"));
        EXPECT_TRUE(d.read);
        EXPECT_EQ(d.code, c.code);
        EXPECT_TRUE(d.lists_launcher);
    } else {
        EXPECT_FALSE(r.exists(L"logs\\launcher-crash.dmp")) << "a cut dump (or the older one) is left";
    }
    EXPECT_FALSE(r.exists(L"logs\\launcher-crash.dmp.tmp"));
    EXPECT_FALSE(process_running(L"winedbg.exe"));
}

INSTANTIATE_TEST_SUITE_P(
    , LauncherTestCrash,
    ::testing::Values(
        hook_case{"StackOverflowOnTheMainThread", L"overflow", true, 0xC00000FD, " at Lornvale.exe+0x", dump_written,
                  true},
        hook_case{"StackOverflowInBatch", L"overflow", false, 0xC00000FD, " at Lornvale.exe+0x", dump_written, true},
        hook_case{"DumpWriterCrashes", L"writer-crash", true, 0xC0000005, " at Lornvale.exe+0x",
                  "no minidump: the minidump writer crashed (exception 0xc0000005)", false},
        hook_case{"DumpWriterHangs", L"writer-hang", false, 0xC0000005, " at Lornvale.exe+0x",
                  "no minidump: the minidump was not written in time (Windows error 1460)", false},
        hook_case{"DumpWriterHangsOnAStarvedMachine", L"writer-hang", false, 0xC0000005, " at Lornvale.exe+0x",
                  "no minidump: the minidump was not written in time (Windows error 1460)", false, true},
        hook_case{"DelayLoadedLibraryMissing", L"missing-library", false, 0xC06D007E,
                  "; delay load of lvmissing.dll!LvAbsent failed;", dump_written, true},
        hook_case{"DelayLoadedFunctionMissing", L"missing-function", true, 0xC06D007F,
                  "; delay load of version.dll!LvNoSuchFunction failed;", dump_written, true}),
    [](const ::testing::TestParamInfo<hook_case>& info) { return info.param.name; });

namespace {

// The size of a file, read without opening it (the dump's writer shares
// nothing); -1 when there is none.
long long file_size(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a))
        return -1;
    return ((long long)a.nFileSizeHigh << 32) | a.nFileSizeLow;
}

// A release with the launcher's test copy in writer-stall mode: once the
// launcher crashes, its dump's writer writes four bytes and hangs.
launch start_stalling_copy(const release& r, const wchar_t* args)
{
    EXPECT_TRUE(CopyFileW((build_folder() + L"\\test-hooks\\Lornvale.exe").c_str(), r.path(L"Lornvale.exe").c_str(),
                          FALSE));
    return r.start(args, {L"LV_TEST_CRASH=writer-stall"});
}

bool dump_under_way(const release& r)
{
    return file_size(r.path(L"logs\\launcher-crash.dmp.tmp")) == 4;
}

// The window's thread faults on a posted message whose pointer points
// nowhere (in the launcher's own code).
void crash_window_thread(HWND window)
{
    ASSERT_TRUE(PostMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), 8)) << GetLastError();
}

}  // namespace

namespace {

class LauncherKilledDuringTheDump : public ::testing::TestWithParam<bool> {};

}  // namespace

// The report's order: the line, the window hidden, then the dump. A
// launcher ended during the dump (from Task Manager, or by a shutdown)
// keeps the older whole dump and leaves no cut one under either name. In
// the window while it waits for the disc image (its own thread faults), and
// in --batch while the setup script runs (a thread faults outside every
// module).
TEST_P(LauncherKilledDuringTheDump, LeavesTheLineAndTheOlderDump)
{
    const bool window = GetParam();
    release r;
    r.write(L"logs\\launcher-crash.dmp", "an older dump");
    r.setup_script(window ? "print @need-iso\nexit 0" : "pid script.pid\nwait-file go\nexit 0");
    launch l = start_stalling_copy(r, window ? L"" : L"--batch");
    HWND launcher_window = nullptr;
    if (window) {
        ui_driver ui(l.id);
        ASSERT_TRUE(ui.found());
        ASSERT_TRUE(ui.wait_text(ui.status, L"Choose your disc image to begin."));
        launcher_window = ui.window;
        crash_window_thread(ui.window);
    } else {
        ASSERT_TRUE(wait_until([&] { return r.exists(L"script.pid"); }));
        HANDLE thread = CreateRemoteThread(l.process, nullptr, 0, (LPTHREAD_START_ROUTINE)8, nullptr, 0, nullptr);
        ASSERT_NE(thread, nullptr) << GetLastError();
        CloseHandle(thread);
    }

    ASSERT_TRUE(wait_until([&] { return dump_under_way(r); })) << "the dump never started";
    std::vector<std::string> log = r.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind(crash_prefix, 0), 0u) << "the line does not come before the dump: " << log.back();
    EXPECT_TRUE(ends_with(log.back(), dump_part)) << log.back();
    if (window) {
        EXPECT_FALSE(IsWindowVisible(launcher_window)) << "the window is still up during the dump";
    }

    ASSERT_TRUE(TerminateProcess(l.process, 9));
    EXPECT_EQ(l.wait(), 9u);
    EXPECT_TRUE(wait_until([&] { return !r.exists(L"logs\\launcher-crash.dmp.tmp"); }, 5000))
        << "the cut dump is left under its temporary name";
    EXPECT_EQ(r.read(L"logs\\launcher-crash.dmp"), "an older dump");
}

INSTANTIATE_TEST_SUITE_P(, LauncherKilledDuringTheDump, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Window" : "Batch");
                         });

namespace {

struct crashed_holder_case {
    const char* name;
    bool dump_stalls;      // the second start comes while the dump is written
    const char* outcome;   // the end of its log line
};

class SecondStartAgainstACrashedLauncher : public ::testing::TestWithParam<crashed_holder_case> {};

}  // namespace

// A second start, given a disc image, against a launcher whose window's
// thread crashed: it sends nothing to that window (whose thread takes no
// messages any more, so a hand-over would wait for its time limit) and
// brings nothing forward there. It answers at once with status 1, brings
// the crash report's box to the front over another program's window, or,
// while the dump is still being written, says so.
TEST_P(SecondStartAgainstACrashedLauncher, AnswersAtOnceAndBringsTheBoxForward)
{
    const crashed_holder_case& c = GetParam();
    release r;
    r.setup_script("print @need-iso\nexit 0");
    r.write(L"disc.iso", "the player's disc image");
    launch l = c.dump_stalls ? start_stalling_copy(r, L"") : r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Choose your disc image to begin."));
    crash_window_thread(ui.window);
    HWND box = nullptr;
    if (c.dump_stalls) {
        ASSERT_TRUE(wait_until([&] { return dump_under_way(r); }));
        // What the report published is open to the player's user alone.
        HANDLE marker = OpenFileMappingW(READ_CONTROL | FILE_MAP_READ, FALSE,
                                         (L"Local\\Lornvale.crashed." + std::to_wstring(l.id)).c_str());
        ASSERT_NE(marker, nullptr) << GetLastError();
        expect_open_to_user_alone(read_object_dacl(marker), SECTION_ALL_ACCESS);
        CloseHandle(marker);
    } else {
        ASSERT_TRUE(box_shown(l.id, L"Lornvale Dizido", 90000));
        box = visible_boxes(l.id).at(0);
    }
    HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == other; }, 5000));

    double started = now_ms();
    launch second = r.start(L"\"" + r.path(L"disc.iso") + L"\"");
    DWORD status = second.wait();
    double took = now_ms() - started;
    EXPECT_EQ(status, exit_failure);
    // The whole start of a Wine process, which a loaded machine can make
    // take a few seconds; a hand-over to the crashed window would wait for
    // its 10 s limit on top.
    EXPECT_LT(took, 6000.0) << "the second start took " << took << " ms";
    if (box) {
        EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == box; }, 2000)) << "the crash box stayed behind";
    }
    EXPECT_TRUE(contains(r.log(), "another launcher runs from this folder (process " + std::to_string(l.id) +
                                      "), but it crashed" + c.outcome));
    DestroyWindow(other);

    if (c.dump_stalls) {
        TerminateProcess(l.process, 9);
        l.wait();
    } else {
        EXPECT_TRUE(answer_box(l.id, L"Lornvale Dizido", IDOK).found);
        EXPECT_EQ(l.wait(), access_violation);
    }
    for (const std::string& entry : r.log())
        EXPECT_EQ(entry.rfind("disc image chosen", 0), std::string::npos) << entry;
    EXPECT_EQ(r.python_calls().size(), 1u) << "a setup run started after the crash";
}

INSTANTIATE_TEST_SUITE_P(
    , SecondStartAgainstACrashedLauncher,
    ::testing::Values(crashed_holder_case{"BoxUp", false, "; its crash report was brought to the front"},
                      crashed_holder_case{"DumpUnderWay", true, "; its crash report is still being written"}),
    [](const ::testing::TestParamInfo<crashed_holder_case>& info) { return info.param.name; });

namespace {

class ForeignDelayLoadCode : public ::testing::TestWithParam<DWORD> {};

}  // namespace

// Another program's DLL in the launcher (a message hook here, as input
// methods and screen readers put in every process with a window) raises
// the delay-load codes on the window's thread for an optional library of
// its own, and catches them in its own frame: no crash of the launcher,
// which goes on as before.
TEST_P(ForeignDelayLoadCode, IsNotTheLaunchersCrash)
{
    release r;
    r.setup_script("print @need-iso\nexit 0");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Choose your disc image to begin."));

    const std::wstring caught_name = L"Local\\LvForeignHookCaught." + std::to_wstring(l.id);
    HANDLE caught = CreateEventW(nullptr, TRUE, FALSE, caught_name.c_str());
    HMODULE dll = LoadLibraryW((build_folder() + L"\\tests\\foreign\\lvforeignhook.dll").c_str());
    ASSERT_NE(dll, nullptr) << GetLastError();
    HOOKPROC proc = (HOOKPROC)(void (*)())GetProcAddress(dll, "foreign_message_hook");
    ASSERT_NE(proc, nullptr);
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, proc, dll, GetWindowThreadProcessId(ui.window, nullptr));
    ASSERT_NE(hook, nullptr) << GetLastError();
    ASSERT_TRUE(PostMessageW(ui.window, WM_NULL, 0x4C56, (LPARAM)GetParam()));
    EXPECT_EQ(WaitForSingleObject(caught, 10000), WAIT_OBJECT_0) << "the hook did not catch its own exception";
    UnhookWindowsHookEx(hook);

    EXPECT_TRUE(ui.sync());
    EXPECT_TRUE(IsWindowVisible(ui.window));
    EXPECT_FALSE(box_shown(l.id, L"Lornvale Dizido", 500));
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
    for (const std::string& entry : r.log())
        EXPECT_EQ(entry.find("the launcher crashed"), std::string::npos) << entry;
    EXPECT_FALSE(r.exists(L"logs\\launcher-crash.dmp"));
    CloseHandle(caught);
    FreeLibrary(dll);
}

INSTANTIATE_TEST_SUITE_P(, ForeignDelayLoadCode, ::testing::Values(0xC06D007Eu, 0xC06D007Fu),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             return std::string(info.param == 0xC06D007Eu ? "LibraryMissing" : "FunctionMissing");
                         });

// A hard link at the dump's temporary name, to a file of the player's (left
// there by a tool, or made on purpose): the dump is a new file of its own,
// and the player's file stays as it was.
TEST(LauncherCrashBesideALink, LeavesTheLinkedFileAsItIs)
{
    release r;
    const char players[] = "a file of the player's";
    r.write(L"players.txt", players);
    r.write(L"logs\\launcher-crash.dmp", "an older dump");
    ASSERT_TRUE(CreateHardLinkW(r.path(L"logs\\launcher-crash.dmp.tmp").c_str(), r.path(L"players.txt").c_str(),
                                nullptr))
        << GetLastError();
    r.setup_script("pid script.pid\nwait-file go\nexit 0");
    launch l = r.start(L"--batch");
    ASSERT_TRUE(wait_until([&] { return r.exists(L"script.pid"); }));
    HANDLE thread = CreateRemoteThread(l.process, nullptr, 0, (LPTHREAD_START_ROUTINE)8, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr) << GetLastError();
    CloseHandle(thread);
    EXPECT_EQ(l.wait(90000), access_violation);

    std::string after = r.read(L"players.txt");
    EXPECT_TRUE(after == players) << "the player's file now holds " << after.size() << " bytes";
    std::vector<std::string> log = r.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), dump_written);
    EXPECT_TRUE(read_dump(r.path(L"logs\\launcher-crash.dmp")).read);
    EXPECT_FALSE(r.exists(L"logs\\launcher-crash.dmp.tmp"));
}

namespace {

struct held_case {
    const char* name;
    const wchar_t* hook;
};

class LauncherCrashHeld : public ::testing::TestWithParam<held_case> {};

}  // namespace

// What the report needs cannot come: another thread holds the process
// heap's lock when the launcher crashes ("heap-locked"), or the crashed
// thread is held before it hands over ("held-hand-over", as a heap or loader
// lock held elsewhere holds a new thread's start). The launcher still ends,
// with the exception code, after its line, and in time however long each
// pause lasts (slow pauses: the limit is time, not a count of pauses). No
// older dump is left to pass for this crash's.
TEST_P(LauncherCrashHeld, StillEndsWithTheExceptionCode)
{
    release r;
    ASSERT_TRUE(CopyFileW((build_folder() + L"\\test-hooks\\Lornvale.exe").c_str(), r.path(L"Lornvale.exe").c_str(),
                          FALSE));
    r.write(L"logs\\launcher-crash.dmp", "an older dump");
    double started = now_ms();
    launch l = r.start(L"--batch", {std::wstring(L"LV_TEST_CRASH=") + GetParam().hook, L"LV_TEST_SLOW_PAUSES=1"});
    EXPECT_EQ(l.wait(150000), access_violation);
    EXPECT_LT(now_ms() - started, 60000.0);
    std::vector<std::string> log = r.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind(crash_line_start(access_violation), 0), 0u) << log.back();
    EXPECT_TRUE(ends_with(log.back(), "; no minidump: the report did not finish in time (Windows error 1460)"))
        << log.back();
    EXPECT_FALSE(r.exists(L"logs\\launcher-crash.dmp"));
    EXPECT_FALSE(process_running(L"winedbg.exe"));
}

INSTANTIATE_TEST_SUITE_P(, LauncherCrashHeld,
                         ::testing::Values(held_case{"HeapLockedByAnotherThread", L"heap-locked"},
                                           held_case{"CrashedThreadHeldBeforeItsHandOver", L"held-hand-over"}),
                         [](const ::testing::TestParamInfo<held_case>& info) { return info.param.name; });

// The crash report's box is held back before its window is made (as a heap
// lock held elsewhere would hold it), after the line and the dump: the
// launcher, its window hidden, would show nothing and never end. It ends
// once the box has had its time (3 s in the test copy, 30 s in the
// launcher), with the exception code and the report's lines.
TEST(LauncherCrashBoxHeld, StillEndsWithTheExceptionCode)
{
    release r;
    ASSERT_TRUE(CopyFileW((build_folder() + L"\\test-hooks\\Lornvale.exe").c_str(), r.path(L"Lornvale.exe").c_str(),
                          FALSE));
    launch l = r.start(L"", {L"LV_TEST_CRASH=box-held"});
    EXPECT_EQ(l.wait(90000), access_violation);
    std::vector<std::string> log = r.log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back(), dump_written);
    EXPECT_EQ(log[log.size() - 2].rfind(crash_line_start(access_violation), 0), 0u) << log[log.size() - 2];
    EXPECT_TRUE(read_dump(r.path(L"logs\\launcher-crash.dmp")).read);
}
