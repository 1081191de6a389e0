// The launcher window's size, control placement and font at the system DPI,
// checked in the real window against the layout rules.
#include "e2e/harness.h"
#include "e2e/ui_driver.h"
#include "window/control_layout.h"
#include <gtest/gtest.h>

using namespace e2e;

namespace {

// Sets the prefix's system DPI (HKCU\Control Panel\Desktop\LogPixels) for
// the programs started while it lives, and puts the old value back after.
class system_dpi {
public:
    explicit system_dpi(DWORD dpi)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key_, nullptr);
        DWORD size = sizeof old_;
        had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr, (BYTE*)&old_, &size) == ERROR_SUCCESS;
        RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, (const BYTE*)&dpi, sizeof dpi);
    }
    ~system_dpi()
    {
        if (had_)
            RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, (const BYTE*)&old_, sizeof old_);
        else
            RegDeleteValueW(key_, L"LogPixels");
        RegCloseKey(key_);
    }

private:
    HKEY key_ = nullptr;
    DWORD old_ = 0;
    bool had_ = false;
};

void expect_rect(const RECT& got, const control_rect& want, const char* name)
{
    EXPECT_EQ(got.left, want.x) << name;
    EXPECT_EQ(got.top, want.y) << name;
    EXPECT_EQ(got.right - got.left, want.width) << name;
    EXPECT_EQ(got.bottom - got.top, want.height) << name;
}

void expect_layout(const ui_driver& ui, const control_layout& want)
{
    expect_rect(ui.child_rect(ui.intro), want.intro_label, "intro");
    expect_rect(ui.child_rect(ui.choose), want.choose_button, "choose");
    expect_rect(ui.child_rect(ui.open_logs), want.open_logs_button, "open logs");
    expect_rect(ui.child_rect(ui.close), want.close_button, "close");
    expect_rect(ui.child_rect(ui.status), want.status_label, "status");
    expect_rect(ui.child_rect(ui.progress), want.progress_bar, "progress");
    expect_rect(ui.child_rect(ui.output), want.output_pane, "output");
}

struct dpi_case {
    int dpi;
    SIZE example_client;     // the client size of the worked example
    control_layout example;  // its placement, written out
};

void PrintTo(const dpi_case& c, std::ostream* os)
{
    *os << c.dpi << " DPI";
}

class WindowLayout : public ::testing::TestWithParam<dpi_case> {};

TEST_P(WindowLayout, SizeAndPlacementAtSystemDpi)
{
    const dpi_case& c = GetParam();
    system_dpi dpi((DWORD)c.dpi);
    release r;
    r.setup_script("print @need-iso\nexit 0\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Choose your disc image to begin."));

    RECT outer = {};
    GetWindowRect(ui.window, &outer);
    EXPECT_EQ(outer.right - outer.left, scale_96(window_width_96, c.dpi));
    EXPECT_EQ(outer.bottom - outer.top, scale_96(window_height_96, c.dpi));
    SIZE client = ui.client_size();
    expect_layout(ui, compute_layout(client.cx, client.cy, c.dpi));

    // The seven controls: class, style, extended style and id.
    struct { HWND control; const wchar_t* cls; LONG style, ex_style; int id; } controls[] = {
        {ui.intro, L"Static", 0x50000000, 0, 0},
        {ui.choose, L"Button", 0x50010001, 0, 101},
        {ui.open_logs, L"Button", 0x50010000, 0, 103},
        {ui.close, L"Button", 0x50010000, 0, 102},
        {ui.status, L"Static", 0x5000400C, 0, 0},
        {ui.progress, L"msctls_progress32", 0x50000000, 0, 0},
        {ui.output, L"Edit", 0x50210844, WS_EX_CLIENTEDGE, 0},   // a tab stop, for the keyboard
    };
    for (const auto& c : controls) {
        wchar_t cls[64] = {};
        GetClassNameW(c.control, cls, 64);
        EXPECT_EQ(_wcsicmp(cls, c.cls), 0) << utf8(cls);
        EXPECT_EQ(GetWindowLongW(c.control, GWL_STYLE), c.style) << utf8(cls) << " " << c.id;
        EXPECT_EQ(GetWindowLongW(c.control, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, c.ex_style) << utf8(cls);
        EXPECT_EQ(GetDlgCtrlID(c.control), c.id) << utf8(cls);
    }

    // Resized to the worked example's client area: laid out again on WM_SIZE.
    SetWindowPos(ui.window, nullptr, 0, 0, outer.right - outer.left - client.cx + c.example_client.cx,
                 outer.bottom - outer.top - client.cy + c.example_client.cy, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(wait_until([&] {
        SIZE now = ui.client_size();
        return now.cx == c.example_client.cx && now.cy == c.example_client.cy;
    }));
    ASSERT_TRUE(ui.sync());
    expect_layout(ui, c.example);

    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowLayout,
    ::testing::Values(
        dpi_case{96, {600, 400},
                 {{12, 12, 576, 70}, {12, 86, 200, 28}, {360, 86, 120, 28}, {488, 86, 100, 28},
                  {12, 124, 576, 20}, {12, 146, 576, 18}, {12, 172, 576, 216}}},
        dpi_case{144, {900, 600},
                 {{18, 18, 864, 105}, {18, 129, 300, 42}, {540, 129, 180, 42}, {732, 129, 150, 42},
                  {18, 186, 864, 30}, {18, 219, 864, 27}, {18, 258, 864, 324}}}),
    [](const ::testing::TestParamInfo<dpi_case>& info) { return std::to_string(info.param.dpi); });

// A DPI change hands the window a suggested rectangle: the window takes it
// and lays its controls out again. Wine sends no WM_DPICHANGED with one
// virtual monitor, so the test sends it, with the rectangle placed in the
// launcher's own memory as the system would.
TEST(WindowDpiChange, TakesTheSuggestedRectangleAndLaysOutAgain)
{
    release r;
    r.setup_script("print @need-iso\nexit 0\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Choose your disc image to begin."));

    RECT suggested = {40, 30, 40 + 800, 30 + 560};
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, l.id);
    ASSERT_NE(process, nullptr);
    void* remote = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr));
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(ui.window, WM_DPICHANGED, MAKEWPARAM(96, 96), (LPARAM)remote, SMTO_NORMAL,
                                    10000, &result));
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);

    RECT outer = {};
    GetWindowRect(ui.window, &outer);
    EXPECT_EQ(outer.left, suggested.left);
    EXPECT_EQ(outer.top, suggested.top);
    EXPECT_EQ(outer.right, suggested.right);
    EXPECT_EQ(outer.bottom, suggested.bottom);
    SIZE client = ui.client_size();
    expect_layout(ui, compute_layout(client.cx, client.cy, 96));
    EXPECT_TRUE(ui.alive());

    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}

// The real launcher in a right-to-left language and in the pseudo-languages
// (its test copy carries them), at 150%: the window mirrored (Choose at the
// right, Close at the left) but the output pane, which shows the script's
// text left to right; every control inside the client area and none over
// another. The texts themselves are measured in process (window_win tests),
// where the controls' fonts are at hand.
TEST(WindowLanguages, MirroredOrNotAndEveryControlInPlace)
{
    system_dpi dpi(144);
    struct { const wchar_t* tag; bool mirrored; } cases[] = {
        {L"ar", true}, {L"qps-plocm", true}, {L"qps-ploc", false}, {L"de", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.tag));
        release r(c.tag);
        ASSERT_TRUE(CopyFileW((build_folder() + L"\\test-hooks\\Lornvale.exe").c_str(),
                              r.path(L"Lornvale.exe").c_str(), FALSE));
        r.setup_script("print @need-iso\nexit 0\n");
        launch l = r.start(std::wstring(L"--language ") + c.tag);
        ui_driver ui(l.id);
        ASSERT_TRUE(ui.found());
        // The run's end handled: the window waits for a disc image.
        ASSERT_TRUE(wait_until([&] { return contains(r.log(), "setup ended with status 0 (done 0, need-iso 1)"); }));
        ASSERT_TRUE(ui.sync());

        auto mirrored = [](HWND w) { return (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; };
        EXPECT_EQ(mirrored(ui.window), c.mirrored);
        for (HWND control : {ui.intro, ui.choose, ui.open_logs, ui.close, ui.status, ui.progress})
            EXPECT_EQ(mirrored(control), c.mirrored);
        EXPECT_FALSE(mirrored(ui.output));
        EXPECT_EQ(GetWindowLongW(ui.output, GWL_EXSTYLE) & WS_EX_RTLREADING, 0);

        RECT choose = {}, close = {};
        GetWindowRect(ui.choose, &choose);
        GetWindowRect(ui.close, &close);
        EXPECT_EQ(choose.left > close.right, c.mirrored);

        SIZE client = ui.client_size();
        HWND all[] = {ui.intro, ui.choose, ui.open_logs, ui.close, ui.status, ui.progress, ui.output};
        RECT rects[7];
        for (int i = 0; i < 7; ++i) {
            rects[i] = ui.child_rect(all[i]);
            EXPECT_TRUE(rects[i].left >= 0 && rects[i].top >= 0 && rects[i].right <= client.cx &&
                        rects[i].bottom <= client.cy && rects[i].right > rects[i].left &&
                        rects[i].bottom > rects[i].top)
                << "control " << i;
        }
        for (int i = 0; i < 7; ++i)
            for (int j = i + 1; j < 7; ++j) {
                RECT both;
                EXPECT_FALSE(IntersectRect(&both, &rects[i], &rects[j])) << i << " overlaps " << j;
            }
        ui.click(ui.close);
        EXPECT_EQ(l.wait(), exit_failure);
    }
}

}  // namespace
