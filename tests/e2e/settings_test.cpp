// The renderer probe and lv.ini, written once after a successful setup run.
// The loader is the stand-in in bin (tests/standins/vulkan_standin.cpp), or
// Wine's own from the system folder.
#include "e2e/harness.h"
#include <gtest/gtest.h>

using namespace e2e;

namespace {

const std::string ini_header =
    "# Lornvale Dizido settings. The launcher wrote this file at the first start; the game's Options menu\r\n"
    "# (Down past Screen Position) changes and rewrites it. Delete it to get the defaults back.\r\n";

std::string gpu_ini(const std::string& name)
{
    return ini_header + "renderer = gpu        # Vulkan GPU found: " + name + "\r\n";
}

std::string software_ini(const std::string& reason)
{
    return ini_header + "renderer = software        # software renderer, because: " + reason + "\r\n";
}

// A successful batch setup that builds the game; the probe runs after it.
void run_successful_setup(const release& r)
{
    r.setup_script("print @done\ninstall-game\nexit 0\n");
    EXPECT_EQ(r.run(L"--batch --setup --no-start"), exit_ok);
    EXPECT_EQ(r.log().back(), "built; --no-start");
}

// Every launcher line of the run(s) but the banner, the setup's own and
// the closing one: what the probe and the settings file logged, in order.
std::vector<std::string> settings_lines(const release& r)
{
    std::vector<std::string> lines;
    for (const std::string& line : r.log())
        if (line.rfind("  ", 0) != 0 && line.rfind("==== launcher ", 0) != 0 && line.rfind("setup: ", 0) != 0 &&
            line != "built; --no-start")
            lines.push_back(line);
    return lines;
}

std::string devices(int count, const std::string& line)
{
    std::string all;
    for (int i = 0; i < count; ++i)
        all += line + std::to_string(i) + "\n";
    return all;
}

std::vector<std::string> logged_devices(int count, const std::string& head, const std::string& tail)
{
    std::vector<std::string> all;
    for (int i = 0; i < count; ++i)
        all.push_back("Vulkan device " + std::to_string(i) + ": " + head + std::to_string(i) + tail);
    return all;
}

// The loader's calls: vkCreateInstance as we make it, then the given ones.
std::vector<std::string> created(std::vector<std::string> then)
{
    then.insert(then.begin(),
                "create flags=0 layers=0 extensions=0 allocator=none app=Lornvale launcher app_version=1 "
                "engine=(null) engine_version=0 api=0x401000");
    return then;
}

std::vector<std::string> plus(std::vector<std::string> a, const std::string& b)
{
    a.push_back(b);
    return a;
}

struct probe_case {
    const char* name;
    std::string loader;                  // what the stand-in loader plays
    std::vector<std::string> logged;     // the probe's log lines, lv.ini's included
    std::string ini;                     // lv.ini's exact bytes
    std::vector<std::string> calls;      // the loader's calls once loaded
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const probe_case& c, std::ostream* out) { *out << c.name; }

const std::string long_name(300, 'N');

std::string repeat(const std::string& piece, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += piece;
    return all;
}
const std::string replacement = "\xEF\xBF\xBD";   // U+FFFD in UTF-8

const probe_case probe_cases[] = {
    {"IntegratedThenDiscrete",
     "device 1 402000 1 Integrated A\ndevice 2 403000 1 Discrete B\n",
     {"Vulkan device 0: Integrated A, type 1, API 1.2, compute 1",
      "Vulkan device 1: Discrete B, type 2, API 1.3, compute 1",
      "lv.ini written: renderer gpu (Discrete B)"},
     gpu_ini("Discrete B"), created({"enumerate 16", "destroy"})},
    {"TwoDiscreteFirstWins",
     "device 2 401000 1 First\ndevice 2 403000 1 Second\n",
     {"Vulkan device 0: First, type 2, API 1.1, compute 1",
      "Vulkan device 1: Second, type 2, API 1.3, compute 1",
      "lv.ini written: renderer gpu (First)"},
     gpu_ini("First"), created({"enumerate 16", "destroy"})},
    {"DiscreteVulkan10LosesToIntegrated11",
     "device 2 400000 1 Old Discrete\ndevice 1 401000 1 New Integrated\n",
     {"Vulkan device 0: Old Discrete, type 2, API 1.0, compute 1",
      "Vulkan device 1: New Integrated, type 1, API 1.1, compute 1",
      "lv.ini written: renderer gpu (New Integrated)"},
     gpu_ini("New Integrated"), created({"enumerate 16", "destroy"})},
    {"ExactlyVulkan11QualifiesJustBelowDoesNot",
     "device 2 400fff 1 Almost\ndevice 3 401000 1 Exactly\n",
     {"Vulkan device 0: Almost, type 2, API 1.0, compute 1",
      "Vulkan device 1: Exactly, type 3, API 1.1, compute 1",
      "lv.ini written: renderer gpu (Exactly)"},
     gpu_ini("Exactly"), created({"enumerate 16", "destroy"})},
    {"OnlyCpuIsLoggedNotChosen",
     "device 4 4030e6 1 llvmpipe (LLVM 15.0.6, 256 bits)\n",
     {"Vulkan device 0: llvmpipe (LLVM 15.0.6, 256 bits), type 4, API 1.3, compute 1",
      "lv.ini written: renderer software (no suitable Vulkan GPU)"},
     software_ini("no suitable Vulkan GPU"), created({"enumerate 16", "destroy"})},
    {"OnlyVirtual11",
     "device 3 401000 1 Virtual GPU\n",
     {"Vulkan device 0: Virtual GPU, type 3, API 1.1, compute 1", "lv.ini written: renderer gpu (Virtual GPU)"},
     gpu_ini("Virtual GPU"), created({"enumerate 16", "destroy"})},
    {"WithoutComputeNotChosen",
     "device 2 403000 0 No Compute\ndevice 0 401000 1 Other Kind\n",
     {"Vulkan device 0: No Compute, type 2, API 1.3, compute 0",
      "Vulkan device 1: Other Kind, type 0, API 1.1, compute 1",
      "lv.ini written: renderer gpu (Other Kind)"},
     gpu_ini("Other Kind"), created({"enumerate 16", "destroy"})},
    {"OnlyTheFirst16DevicesCount",
     devices(16, "device 4 403000 1 cpu ") + "device 2 403000 1 Late Discrete\n",
     plus(logged_devices(16, "cpu ", ", type 4, API 1.3, compute 1"),
          "lv.ini written: renderer software (no suitable Vulkan GPU)"),
     software_ini("no suitable Vulkan GPU"), created({"enumerate 16", "destroy"})},
    {"Utf8NameWithPercent",
     "device 2 403000 1 Gr\\xC3\\xA4fik \\xE2\\x82\\xAC 100%s\n",
     {"Vulkan device 0: Gr\xC3\xA4" "fik \xE2\x82\xAC 100%s, type 2, API 1.3, compute 1",
      "lv.ini written: renderer gpu (Gr\xC3\xA4" "fik \xE2\x82\xAC 100%s)"},
     gpu_ini("Gr\xC3\xA4" "fik \xE2\x82\xAC 100%s"), created({"enumerate 16", "destroy"})},
    {"NameFillingTheWholeArray",
     "device 2 403000 1 " + long_name + "\n",
     {"Vulkan device 0: " + long_name.substr(0, 255) + ", type 2, API 1.3, compute 1",
      "lv.ini written: renderer gpu (" + long_name.substr(0, 255) + ")"},
     gpu_ini(long_name.substr(0, 255)), created({"enumerate 16", "destroy"})},
    // Each bad byte becomes U+FFFD, three bytes in UTF-8: 255 of them exceed
    // the reason's 700 bytes, so the file's reason is empty; the log has it.
    {"BadUtf8NameTooLongForTheFile",
     "device 2 403000 1 " + repeat("\\xFF", 255) + "\n",
     {"Vulkan device 0: " + repeat(replacement, 255) + ", type 2, API 1.3, compute 1",
      "lv.ini written: renderer gpu (" + repeat(replacement, 255) + ")"},
     gpu_ini(""), created({"enumerate 16", "destroy"})},
    {"InstanceFails",
     "instance -3\ndevice 2 403000 1 Unseen\n",
     {"lv.ini written: renderer software (no Vulkan driver)"},
     software_ini("no Vulkan driver"), created({})},
    {"NoCreateInstance",
     "missing vkCreateInstance\n",
     {"lv.ini written: renderer software (no Vulkan driver)"},
     software_ini("no Vulkan driver"), {}},
    {"EnumerationFails",
     "enumerate -3\ndevice 2 403000 1 Unseen\n",
     {"lv.ini written: renderer software (no suitable Vulkan GPU)"},
     software_ini("no suitable Vulkan GPU"), created({"enumerate 16", "destroy"})},
    {"NoDevices",
     "",
     {"lv.ini written: renderer software (no suitable Vulkan GPU)"},
     software_ini("no suitable Vulkan GPU"), created({"enumerate 16", "destroy"})},
    {"NoQueueFamilyEntryPoint",
     "missing vkGetPhysicalDeviceQueueFamilyProperties\ndevice 2 403000 1 Unseen\n",
     {"lv.ini written: renderer software (no suitable Vulkan GPU)"},
     software_ini("no suitable Vulkan GPU"), created({"destroy"})},
    {"NoDestroyInstance",
     "missing vkDestroyInstance\ndevice 3 401000 1 Virtual GPU\n",
     {"Vulkan device 0: Virtual GPU, type 3, API 1.1, compute 1", "lv.ini written: renderer gpu (Virtual GPU)"},
     gpu_ini("Virtual GPU"), created({"enumerate 16"})},
};

class SettingsProbe : public ::testing::TestWithParam<probe_case> {};

}  // namespace

TEST_P(SettingsProbe, WritesTheChoice)
{
    const probe_case& c = GetParam();
    release r;
    r.vulkan_loader(c.loader);
    run_successful_setup(r);

    EXPECT_EQ(settings_lines(r), c.logged);
    EXPECT_EQ(r.read(L"lv.ini"), c.ini);
    EXPECT_FALSE(r.exists(L"lv.ini.tmp"));
    std::vector<std::string> calls = c.calls;
    calls.insert(calls.begin(), "loaded");
    EXPECT_EQ(r.vulkan_record(), calls);
}

INSTANTIATE_TEST_SUITE_P(StandinLoader, SettingsProbe, ::testing::ValuesIn(probe_cases),
                         [](const ::testing::TestParamInfo<probe_case>& info) { return info.param.name; });

TEST(Settings, BrokenLoaderInBinIsNotReplacedByTheSystemOne)
{
    release r;
    r.broken_vulkan_loader();
    run_successful_setup(r);
    EXPECT_EQ(settings_lines(r), std::vector<std::string>{"lv.ini written: renderer software (broken Vulkan loader)"});
    EXPECT_EQ(r.read(L"lv.ini"), software_ini("broken Vulkan loader"));
    EXPECT_EQ(r.vulkan_record(), std::vector<std::string>{"loaded"});
}

TEST(Settings, ExistingSettingsAreKeptAndNoLoaderIsLoaded)
{
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "lv.ini is a folder" : "lv.ini is a file");
        release r(folder ? L"-folder" : L"-file");
        r.vulkan_loader("device 2 403000 1 Discrete\n");
        if (folder)
            r.write(L"lv.ini\\inside.txt", "x");
        else
            r.write(L"lv.ini", "renderer = software\n");
        run_successful_setup(r);
        EXPECT_EQ(settings_lines(r), std::vector<std::string>{"lv.ini exists, kept"});
        EXPECT_EQ(r.read(folder ? L"lv.ini\\inside.txt" : L"lv.ini"), folder ? "x" : "renderer = software\n");
        EXPECT_TRUE(r.vulkan_record().empty());
    }
}

TEST(Settings, WrittenOnlyOnceAcrossSetupRuns)
{
    release r;
    r.vulkan_loader("device 2 403000 1 Discrete\n");
    run_successful_setup(r);
    r.vulkan_loader("device 1 403000 1 Integrated\n");
    run_successful_setup(r);
    EXPECT_EQ(settings_lines(r),
              (std::vector<std::string>{"Vulkan device 0: Discrete, type 2, API 1.3, compute 1",
                                        "lv.ini written: renderer gpu (Discrete)", "lv.ini exists, kept"}));
    EXPECT_EQ(r.read(L"lv.ini"), gpu_ini("Discrete"));
}

// A driver that crashes or hangs in vkCreateInstance takes only the probe's
// own process with it: the launcher logs what happened, writes "software"
// and goes on as after any probe.
TEST(SettingsFaultyDriver, CrashOrHangMeansSoftware)
{
    const struct {
        const char* loader;
        const char* logged;
    } cases[] = {
        {"crash\ndevice 2 403000 1 Unseen\n", "Vulkan check crashed: exception 0xc0000005"},
        {"hang\ndevice 2 403000 1 Unseen\n", "Vulkan check: no answer in 10 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loader);
        release r(c.loader[0] == 'c' ? L"-crash" : L"-hang");
        r.vulkan_loader(c.loader);
        DWORD started = GetTickCount();
        run_successful_setup(r);
        DWORD took = GetTickCount() - started;
        EXPECT_EQ(settings_lines(r),
                  (std::vector<std::string>{c.logged, "lv.ini written: renderer software (the Vulkan check failed)"}));
        EXPECT_EQ(r.read(L"lv.ini"), software_ini("the Vulkan check failed"));
        EXPECT_FALSE(r.exists(L"lv.ini.tmp"));
        // The probe's process never reached the launcher's own start.
        int banners = 0;
        for (const std::string& line : r.log())
            banners += line.rfind("==== launcher ", 0) == 0;
        EXPECT_EQ(banners, 1);

        std::vector<std::string> record = r.vulkan_record();
        ASSERT_GE(record.size(), 2u);
        EXPECT_EQ(record[0], "loaded");
        EXPECT_EQ(record[1].rfind("create ", 0), 0u) << record[1];
        if (c.loader[0] == 'h') {
            EXPECT_GE(took, 10000u);
            // The hung probe was ended, not left behind.
            ASSERT_EQ(record.size(), 3u);
            DWORD pid = (DWORD)atol(record[2].substr(record[2].find('=') + 1).c_str());
            HANDLE hung = OpenProcess(SYNCHRONIZE, FALSE, pid);
            if (hung) {
                EXPECT_EQ(WaitForSingleObject(hung, 5000), WAIT_OBJECT_0);
                CloseHandle(hung);
            }
        }
    }
}

// A temporary lv.ini left by a launcher killed while writing goes at the
// next start, whether or not a setup runs then.
TEST(Settings, TemporaryFileOfAKilledLauncherIsRemoved)
{
    release r;
    r.install_build();
    r.write(L"lv.ini.tmp", "# Lornvale Dizido settings. The launcher wr");
    EXPECT_EQ(r.run(L"--batch --no-start"), exit_ok);
    EXPECT_FALSE(r.exists(L"lv.ini.tmp"));
    EXPECT_FALSE(r.exists(L"lv.ini"));
}

// The loader in bin is loaded by its path and finds its own dependencies
// beside it, while a DLL asked for by bare name comes from the system folder
// only: one planted beside Lornvale.exe (or in bin) is never taken.
TEST(Settings, LoaderDependenciesFromBinPlantedDllsNever)
{
    release r;
    r.helped_vulkan_loader("load lv-planted.dll\ndevice 2 403000 1 Discrete\n");
    r.plant_dll(L"lv-planted.dll");
    run_successful_setup(r);
    EXPECT_EQ(r.read(L"lv.ini"), gpu_ini("Discrete"));
    std::vector<std::string> record = r.vulkan_record();
    ASSERT_GE(record.size(), 4u) << ::testing::PrintToString(record);
    EXPECT_EQ(record[0], "loaded");
    EXPECT_EQ(record[1], "helper found");
    EXPECT_EQ(record[3], "load lv-planted.dll: not found");
    EXPECT_TRUE(r.vulkan_record(L".").empty());
}

// Wine's own loader from the system folder, with Debian's Mesa drivers: under
// Xvfb the one device is llvmpipe, a CPU device.
TEST(SettingsWineLoader, LlvmpipeMeansSoftware)
{
    release r;
    run_successful_setup(r);
    std::vector<std::string> lines = settings_lines(r);
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("Vulkan device 0: llvmpipe ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(", type 4, API 1."), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "lv.ini written: renderer software (no suitable Vulkan GPU)");
    EXPECT_EQ(r.read(L"lv.ini"), software_ini("no suitable Vulkan GPU"));
}

// A damaged vulkan-1.dll in bin fails to load without a system error box,
// in --batch too; the system folder's loader then decides (Wine's: software).
TEST(SettingsWineLoader, DamagedLoaderInBinGivesSoftwareWithoutABox)
{
    release r;
    r.write(L"bin\\vulkan-1.dll", "MZ" + std::string(4000, '\x5A'));
    run_successful_setup(r);
    std::vector<std::string> lines = settings_lines(r);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("lv.ini written: renderer software (", 0), 0u) << lines.back();
    EXPECT_NE(r.read(L"lv.ini").find("renderer = software        # "), std::string::npos);
}

// Only bin's loader is taken by path: a vulkan-1.dll planted beside
// Lornvale.exe is not picked up by the system-folder search.
TEST(SettingsWineLoader, LoaderBesideTheLauncherIsNotTaken)
{
    release r;
    r.vulkan_loader("device 2 403000 1 Planted\n", L".");
    run_successful_setup(r);
    std::vector<std::string> lines = settings_lines(r);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("Vulkan device 0: llvmpipe ", 0), 0u) << lines[0];
    EXPECT_TRUE(r.vulkan_record(L".").empty());
}

// Without a display Wine offers no Vulkan driver: the instance fails.
TEST(NoDisplaySettingsWineLoader, NoDriverWithoutADisplay)
{
    release r;
    run_successful_setup(r);
    EXPECT_EQ(settings_lines(r), std::vector<std::string>{"lv.ini written: renderer software (no Vulkan driver)"});
    EXPECT_EQ(r.read(L"lv.ini"), software_ini("no Vulkan driver"));
}

namespace {
// The launcher run under this test as its debugger, with a breakpoint where
// it first calls MoveFileExW, which it does only to move lv.ini.tmp into
// place: lv.ini.tmp is written and closed there, not moved yet.
struct launcher_at_the_move {
    BYTE* move = (BYTE*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "MoveFileExW");
    launch l;
    BYTE original = 0;
    bool armed = false;

    launcher_at_the_move(const release& r, const std::wstring& args)
        : l(r.start(args, {}, L"", DEBUG_ONLY_THIS_PROCESS))
    {
        if (l.process)
            DebugSetProcessKillOnExit(TRUE);
    }

    // What every debug event needs before the caller looks at it: the file
    // handles it brings are closed, and the breakpoint is set as soon as the
    // process can be written.
    void take(const DEBUG_EVENT& e)
    {
        if (e.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && e.u.CreateProcessInfo.hFile)
            CloseHandle(e.u.CreateProcessInfo.hFile);
        if (e.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && e.u.LoadDll.hFile)
            CloseHandle(e.u.LoadDll.hFile);
        if (!armed && e.dwDebugEventCode != EXIT_PROCESS_DEBUG_EVENT)
            armed = set_trap(move, &original);
    }

    bool stopped_at(const EXCEPTION_RECORD& x, const BYTE* where) const
    {
        return x.ExceptionCode == EXCEPTION_BREAKPOINT && where && x.ExceptionAddress == where;
    }

    // Puts a breakpoint at where, keeping the byte it replaces in *kept.
    bool set_trap(BYTE* where, BYTE* kept)
    {
        const BYTE trap = 0xCC;
        if (!ReadProcessMemory(l.process, where, kept, 1, nullptr) ||
            !WriteProcessMemory(l.process, where, &trap, 1, nullptr))
            return false;
        FlushInstructionCache(l.process, where, 1);
        return true;
    }

    // The thread stopped at the breakpoint goes on into MoveFileExW itself,
    // the breakpoint gone; c is its context, taken with the thread.
    void go_on_into_the_move(HANDLE thread, CONTEXT& c)
    {
        WriteProcessMemory(l.process, move, &original, 1, nullptr);
        FlushInstructionCache(l.process, move, 1);
        c.Rip = (DWORD64)move;
        SetThreadContext(thread, &c);
    }
};

// Runs the launcher stopped at the move (launcher_at_the_move). There the
// test opens lv.ini.tmp without delete sharing, as a virus scanner opens a
// file just written, lets the launcher go on and closes the file held_ms
// later. Returns the launcher's exit status; *held tells whether the file
// was held.
DWORD run_with_a_scanner(const release& r, const std::wstring& args, DWORD held_ms, bool* held)
{
    *held = false;
    launcher_at_the_move at(r, args);
    if (!at.l.process)
        return 0xDEADBEEF;
    HANDLE scanned = INVALID_HANDLE_VALUE;
    ULONGLONG let_go_at = 0;
    DWORD status = 0xDEADBEEF;
    for (;;) {
        DEBUG_EVENT e = {};
        ULONGLONG now = GetTickCount64();
        bool holding = scanned != INVALID_HANDLE_VALUE;
        if (!WaitForDebugEvent(&e, holding ? (DWORD)(let_go_at > now ? let_go_at - now : 0) : 60000)) {
            if (holding) {
                CloseHandle(scanned);
                scanned = INVALID_HANDLE_VALUE;
                continue;
            }
            ADD_FAILURE() << "no debug event for 60 s";
            TerminateProcess(at.l.process, 0xDEAD);
            break;
        }
        DWORD answer = DBG_CONTINUE;
        at.take(e);
        if (e.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
            const EXCEPTION_RECORD& x = e.u.Exception.ExceptionRecord;
            if (at.stopped_at(x, at.move)) {
                HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, e.dwThreadId);
                CONTEXT c = {};
                c.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
                GetThreadContext(thread, &c);
                wchar_t from[1024] = {};
                ReadProcessMemory(at.l.process, (void*)c.Rcx, from, sizeof from - sizeof(wchar_t), nullptr);
                EXPECT_EQ(std::wstring(from), r.path(L"lv.ini.tmp"));
                scanned = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
                *held = scanned != INVALID_HANDLE_VALUE;
                let_go_at = GetTickCount64() + held_ms;
                at.go_on_into_the_move(thread, c);
                CloseHandle(thread);
            } else if (x.ExceptionCode != EXCEPTION_BREAKPOINT) {
                answer = DBG_EXCEPTION_NOT_HANDLED;
            }
        }
        if (e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT)
            status = e.u.ExitProcess.dwExitCode;
        ContinueDebugEvent(e.dwProcessId, e.dwThreadId, answer);
        if (e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT)
            break;
    }
    if (scanned != INVALID_HANDLE_VALUE)
        CloseHandle(scanned);
    return status;
}
}  // namespace

// A scanner that holds lv.ini.tmp for a moment between its writing and its
// move does not cost the player the renderer choice: the move is tried
// again, lv.ini is written whole and the log reads as on any run. One that
// holds it for longer than the launcher waits fails the write as before.
TEST(Settings, WrittenWhenAScannerHoldsTheFileForAMoment)
{
    const struct {
        DWORD held_ms;
        bool written;
    } cases[] = {{300, true}, {3000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held_ms);
        release r(L"-" + std::to_wstring(c.held_ms));
        r.vulkan_loader("device 2 403000 1 Discrete\n");
        r.setup_script("print @done\ninstall-game\nexit 0\n");
        bool held = false;
        EXPECT_EQ(run_with_a_scanner(r, L"--batch --setup --no-start", c.held_ms, &held), exit_ok);
        EXPECT_TRUE(held);
        EXPECT_EQ(settings_lines(r), (std::vector<std::string>{"Vulkan device 0: Discrete, type 2, API 1.3, compute 1",
                                                               c.written ? "lv.ini written: renderer gpu (Discrete)"
                                                                         : "cannot write " + utf8(r.path(L"lv.ini"))}));
        EXPECT_EQ(r.read(L"lv.ini"), c.written ? gpu_ini("Discrete") : "");
        if (c.written) {
            EXPECT_FALSE(r.exists(L"lv.ini.tmp"));
        }
    }
}

namespace {
// Runs the launcher stopped at the move (launcher_at_the_move) and ends it
// there, as a power cut or the task manager would, or, with after_move,
// where that call returns (lv.ini in place). Returns whether it was ended
// there.
bool kill_at_the_move(const release& r, const std::wstring& args, bool after_move)
{
    launcher_at_the_move at(r, args);
    if (!at.l.process)
        return false;
    BYTE original_back = 0;
    BYTE* back = nullptr;   // where the call returns to, once known
    bool killed = false;
    for (;;) {
        DEBUG_EVENT e = {};
        if (!WaitForDebugEvent(&e, 60000)) {
            ADD_FAILURE() << "no debug event for 60 s";
            TerminateProcess(at.l.process, 0xDEAD);
            return false;
        }
        DWORD answer = DBG_CONTINUE;
        at.take(e);
        if (e.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
            const EXCEPTION_RECORD& x = e.u.Exception.ExceptionRecord;
            bool at_move = at.stopped_at(x, at.move);
            if ((at_move && !after_move) || at.stopped_at(x, back)) {
                killed = TerminateProcess(at.l.process, 0xDEAD) != 0;
            } else if (at_move) {
                // On to the return address, which the call left on the stack.
                HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, e.dwThreadId);
                CONTEXT c = {};
                c.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
                GetThreadContext(thread, &c);
                ReadProcessMemory(at.l.process, (void*)c.Rsp, &back, sizeof back, nullptr);
                at.set_trap(back, &original_back);
                at.go_on_into_the_move(thread, c);
                CloseHandle(thread);
            } else if (x.ExceptionCode != EXCEPTION_BREAKPOINT) {
                answer = DBG_EXCEPTION_NOT_HANDLED;
            }
        }
        ContinueDebugEvent(e.dwProcessId, e.dwThreadId, answer);
        if (e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT)
            return killed;
    }
}
}  // namespace

// A launcher ended between writing lv.ini.tmp and moving it leaves no lv.ini
// (the next setup chooses again); one ended right after the move leaves the
// whole file. Either way the next start finds no temporary file and leaves
// lv.ini as it is.
TEST(Settings, KilledAroundTheMoveLeavesNoCutFile)
{
    for (bool after_move : {false, true}) {
        SCOPED_TRACE(after_move ? "after the move" : "before the move");
        release r(after_move ? L"-after" : L"-before");
        r.vulkan_loader("device 2 403000 1 Discrete\n");
        r.setup_script("print @done\ninstall-game\nexit 0\n");
        ASSERT_TRUE(kill_at_the_move(r, L"--batch --setup --no-start", after_move));
        std::string left = after_move ? gpu_ini("Discrete") : "";
        EXPECT_EQ(r.read(L"lv.ini"), left);
        EXPECT_EQ(r.exists(L"lv.ini.tmp"), !after_move);
        EXPECT_EQ(r.start(L"--batch --no-start").wait(), exit_ok);
        EXPECT_FALSE(r.exists(L"lv.ini.tmp"));
        EXPECT_EQ(r.read(L"lv.ini"), left);
    }
}
