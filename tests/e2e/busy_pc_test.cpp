// A first start on a busy PC: a real build keeps every core busy while its
// output floods in, and the window falls far behind the script. Nothing the
// script wrote may be lost, however late the window takes it.
#include "e2e/cpu_load.h"
#include "e2e/harness.h"
#include "e2e/ui_driver.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace e2e;

namespace {

// A flood of short lines, each of which costs the window more than the
// script: the window falls far behind, its queue fills and the pipe with it.
// Then the script's last words, a burst of numbered lines in one write, a
// last line and "@done", come right before it exits.
const char flood_script[] = "pid script.pid\n"
                            "install-game\n"
                            "blocks 330 910 @stage x\n"
                            "touch near-end\n"
                            "burst 3500 30\n"
                            "print LAST-LINE\n"
                            "print @done\n"
                            "exit 0\n";
const int numbered = 3500;

// How many of the numbered lines reached the log, in order, before LAST-LINE.
int numbered_in_order(const std::vector<std::string>& log, bool* last_line)
{
    int next = 0;
    *last_line = false;
    for (const std::string& line : log) {
        if (line == "  LAST-LINE") {
            *last_line = true;
            break;
        }
        std::string prefix = "  " + std::to_string(next) + ":";
        if (line.compare(0, prefix.size(), prefix) == 0)
            ++next;
    }
    return next;
}

// Makes the window's thread as slow as a starved one: it runs 30 ms out of
// every 630, until this goes (then it runs freely again).
class slow_window {
public:
    explicit slow_window(HWND window)
    {
        DWORD id = GetWindowThreadProcessId(window, nullptr);
        thread_ = id ? OpenThread(THREAD_SUSPEND_RESUME, FALSE, id) : nullptr;
        EXPECT_TRUE(thread_ != nullptr) << "cannot open the window's thread: " << GetLastError();
        if (thread_)
            cycler_ = std::thread([this] {
                while (!stop_) {
                    SuspendThread(thread_);
                    Sleep(600);
                    ResumeThread(thread_);
                    Sleep(30);
                }
            });
    }
    ~slow_window()
    {
        stop_ = true;
        if (cycler_.joinable())
            cycler_.join();
        if (thread_)
            CloseHandle(thread_);
    }

private:
    HANDLE thread_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread cycler_;
};

void expect_every_line(const release& r, DWORD status)
{
    std::vector<std::string> log = r.log();
    bool last_line = false;
    EXPECT_EQ(numbered_in_order(log, &last_line), numbered);
    EXPECT_TRUE(last_line) << "LAST-LINE never reached the log";
    EXPECT_TRUE(contains(log, "  @done"));
    EXPECT_EQ(status, exit_ok);
    EXPECT_FALSE(r.game_record().empty()) << "the game was not started";
}

}  // namespace

TEST(BusyPc, EveryLineOfTheScriptArrivesInBatchMode)
{
    release r;
    r.setup_script(flood_script);
    r.game_scenario("line STOP: window closed\nexit 0");
    DWORD status;
    {
        cpu_load load;
        ASSERT_TRUE(load.running());
        status = r.run(L"--batch", 300000);
    }
    expect_every_line(r, status);
}

// The window takes the output far slower than the script writes it, and
// goes on being slow long after the script has exited.
TEST(BusyPc, EveryLineOfTheScriptArrivesInTheWindow)
{
    release r;
    r.setup_script(flood_script);
    r.game_scenario("line STOP: window closed\nexit 0");
    DWORD status;
    {
        cpu_load load;
        ASSERT_TRUE(load.running());
        launch l = r.start(L"");
        ui_driver ui(l.id);
        ASSERT_TRUE(ui.found());
        {
            // Near the end of the flood, the window becomes as slow as a
            // starved one, and stays so for a while after the script exited.
            ASSERT_TRUE(wait_until([&] { return r.exists(L"near-end"); }, 240000));
            slow_window slow(ui.window);
            DWORD pid = (DWORD)strtoul(r.read(L"script.pid").c_str(), nullptr, 10);
            HANDLE script = OpenProcess(SYNCHRONIZE, FALSE, pid);
            ASSERT_TRUE(script != nullptr) << "cannot open the script's process " << pid;
            EXPECT_EQ(WaitForSingleObject(script, 240000), WAIT_OBJECT_0) << "the script never finished";
            CloseHandle(script);
            Sleep(3000);
        }
        status = l.wait(120000);
    }
    expect_every_line(r, status);
    EXPECT_TRUE(contains(r.log(), "setup ended with status 0 (done 1, need-iso 0)"));
}
