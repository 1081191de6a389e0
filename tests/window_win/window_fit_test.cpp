// The launcher window holds its texts in every language this program
// carries (the test program carries the launcher's tables and the
// pseudo-languages) at 100%, 150% and 200%: each control's texts measured
// with the control's own font against the control's rectangle, nothing
// clipped, no control over another, nothing outside the client area. The
// window is created and laid out as the launcher does it, for the DPI given
// through the DPI seam (under Wine the system has one DPI): the font is the
// system's message font made for that DPI, the window's frame and work area
// are the system's.
#include "lang/language_choice.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/message_box.h"
#include "lang/ui_text.h"
#include "e2e/harness.h"
#include "window/launcher_window.h"
#include "window/window_controls.h"
#include "window_win/stubs.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

using namespace e2e;

namespace {

UINT test_dpi = 96;

// The boxes asked for, as the seam sees them.
struct asked_box { HWND owner; std::wstring text; UINT style; };
std::vector<asked_box> boxes;
int WINAPI fake_box(HWND owner, const wchar_t* text, const wchar_t*, UINT style)
{
    boxes.push_back({owner, text, style});
    return IDNO;
}
UINT WINAPI fake_dpi(HWND) { return test_dpi; }
UINT WINAPI fake_system_dpi() { return test_dpi; }

// The tags of the string tables this program carries, as the launcher offers
// them (a language without its own table is never offered).
std::vector<std::wstring> carried_languages()
{
    std::vector<std::wstring> tags;
    for (size_t i = 0; i < known_language_count; ++i)
        if (choose_ui_language_by_tag(known_languages[i].tag))
            tags.push_back(known_languages[i].tag);
    return tags;
}

bool right_to_left(const std::wstring& tag)
{
    return tag == L"ar" || tag == L"qps-plocm";
}

// A rectangle in the window's client coordinates, mirrored or not.
RECT client_rect_of(HWND control, HWND window)
{
    RECT r = {};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, window, (POINT*)&r, 2);
    return r;
}

// The extent of text drawn with the control's own font: on one line, or
// wrapped at width.
SIZE extent(HWND control, const std::wstring& text, int wrap_width)
{
    HDC dc = GetDC(control);
    HFONT font = (HFONT)SendMessageW(control, WM_GETFONT, 0, 0);
    HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
    RECT r = {0, 0, wrap_width, 0};
    DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_EXPANDTABS | (wrap_width ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {r.right - r.left, r.bottom - r.top};
}

std::wstring text_of(HWND control)
{
    wchar_t text[2048] = {};
    GetWindowTextW(control, text, 2048);
    return text;
}

struct fit_case {
    std::wstring tag;
    UINT dpi;
};

void PrintTo(const fit_case& c, std::ostream* os)
{
    *os << utf8(c.tag) << " at " << c.dpi << " DPI";
}

class WindowFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_dpi = dpi_seams;
        dpi_seams = {fake_dpi, fake_system_dpi};
        saved_box = box_seams;
        box_seams = {fake_box};
        boxes.clear();
        stubs = window_stubs();
        launcher_state = launcher_state_record();
        launcher_state.batch = 1;
        lstrcpyW(launcher_state.release_version, L"0.1.12-rc3");   // a version as long as releases have
    }

    void TearDown() override
    {
        if (IsWindow(window))
            DestroyWindow(window);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
        dpi_seams = saved_dpi;
        box_seams = saved_box;
        choose_ui_language_by_tag(L"en");
        SetProcessDefaultLayout(0);
    }

    // The window as the launcher creates it, in the language and at the DPI.
    void create(const fit_case& c)
    {
        ASSERT_TRUE(choose_ui_language_by_tag(c.tag.c_str())) << utf8(c.tag);
        test_dpi = c.dpi;
        window = create_launcher_window(GetModuleHandleW(nullptr));
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWNOACTIVATE);
    }

    // Every control inside the client area, none over another, every text
    // it can show within its rectangle.
    void expect_fit(const fit_case& c)
    {
        RECT client = {};
        GetClientRect(window, &client);
        struct { HWND control; const char* name; } controls[] = {
            {launcher_state.intro_label, "intro"},       {launcher_state.choose_button, "choose"},
            {launcher_state.open_logs_button, "open logs"}, {launcher_state.close_button, "close"},
            {launcher_state.status_label, "status"},     {launcher_state.progress_bar, "progress"},
            {launcher_state.output_pane, "output"},
        };
        RECT rects[7];
        for (int i = 0; i < 7; ++i) {
            rects[i] = client_rect_of(controls[i].control, window);
            const RECT& r = rects[i];
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                << controls[i].name << " lies outside the client area " << client.right << "x" << client.bottom;
            EXPECT_GT(r.right - r.left, 0) << controls[i].name;
            EXPECT_GT(r.bottom - r.top, 0) << controls[i].name;
        }
        for (int i = 0; i < 7; ++i)
            for (int j = i + 1; j < 7; ++j) {
                RECT both;
                EXPECT_FALSE(IntersectRect(&both, &rects[i], &rects[j]))
                    << controls[i].name << " overlaps " << controls[j].name;
            }

        // The intro wrapped at its width, as the static control draws it.
        RECT intro = rects[0];
        SIZE wrapped = extent(launcher_state.intro_label, text_of(launcher_state.intro_label), intro.right - intro.left);
        EXPECT_LE(wrapped.cy, intro.bottom - intro.top) << "the intro is cut off";
        EXPECT_LE(wrapped.cx, intro.right - intro.left) << "a word of the intro is wider than the window";

        // The buttons: every label each can show, with the edge and focus
        // rectangle the system draws around it.
        int inset_x = GetSystemMetricsForDpi(SM_CXEDGE, c.dpi) + GetSystemMetricsForDpi(SM_CXFOCUSBORDER, c.dpi) + 1;
        int inset_y = GetSystemMetricsForDpi(SM_CYEDGE, c.dpi) + GetSystemMetricsForDpi(SM_CYFOCUSBORDER, c.dpi) + 1;
        struct { int index; std::vector<unsigned> labels; } buttons[] = {
            {1, {IDS_CHOOSE_BUTTON}}, {2, {IDS_OPEN_LOGS_BUTTON}}, {3, {IDS_CLOSE_BUTTON, IDS_CANCEL_BUTTON}}};
        for (const auto& b : buttons) {
            const RECT& r = rects[b.index];
            EXPECT_EQ(text_of(controls[b.index].control), ui_text(b.labels[0]));
            for (unsigned id : b.labels) {
                SIZE label = extent(controls[b.index].control, ui_text(id), 0);
                EXPECT_LE(label.cx + 2 * inset_x, r.right - r.left) << controls[b.index].name << ": " << utf8(ui_text(id));
                EXPECT_LE(label.cy + 2 * inset_y, r.bottom - r.top) << controls[b.index].name << ": " << utf8(ui_text(id));
            }
        }

        // The status line: each of the launcher's own status texts on one line.
        const RECT& status = rects[4];
        for (unsigned id : {IDS_STATUS_CHECKING, IDS_STATUS_READY, IDS_STATUS_READY_STARTING, IDS_STATUS_CHOOSE_IMAGE,
                            IDS_STATUS_STOPPED}) {
            SIZE line = extent(launcher_state.status_label, ui_text(id), 0);
            EXPECT_LE(line.cx, status.right - status.left) << "status: " << utf8(ui_text(id));
            EXPECT_LE(line.cy, status.bottom - status.top) << "status: " << utf8(ui_text(id));
        }
        EXPECT_EQ(text_of(launcher_state.status_label), ui_text(IDS_STATUS_CHECKING));

        // The whole window on the monitor.
        RECT outer = {};
        GetWindowRect(window, &outer);
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        RECT on_monitor;
        IntersectRect(&on_monitor, &outer, &monitor.rcWork);
        EXPECT_TRUE(EqualRect(&on_monitor, &outer)) << "the window reaches beyond the work area";
    }

    HWND window = nullptr;
    window_dpi_seams saved_dpi;
    message_box_seams saved_box;
};

// Every language at every scale, in the window as created and in the
// window made as small as it goes.
TEST_F(WindowFit, EveryLanguageFitsAtEveryScale)
{
    std::vector<std::wstring> tags = carried_languages();
    // The pseudo-languages are the test's own measure of long and mirrored
    // texts: they must be there.
    ASSERT_NE(std::find(tags.begin(), tags.end(), L"qps-ploc"), tags.end());
    ASSERT_NE(std::find(tags.begin(), tags.end(), L"qps-plocm"), tags.end());
    for (const std::wstring& tag : tags)
        for (UINT dpi : {96u, 144u, 192u}) {
            fit_case c{tag, dpi};
            SCOPED_TRACE(::testing::PrintToString(c));
            create(c);
            expect_fit(c);
            // Made as small as the player can make it: still nothing cut off.
            SetWindowPos(window, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            {
                SCOPED_TRACE("at the smallest size");
                expect_fit(c);
            }
            DestroyWindow(window);
        }
}

// The window's outer size when made as small as the player can make it.
SIZE smallest_size(HWND window)
{
    SetWindowPos(window, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r = {};
    GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// A move to a monitor of another DPI (200% -> 100% and back), in every
// language: the window takes the rectangle Windows suggests (the size scaled
// by the DPIs' ratio) unless its texts, in the new monitor's font, need more;
// then as much as they need (the smallest size of a window made at that DPI),
// within the work area. Nothing is cut off or overlaps, and the smallest size
// the player can give it is that of a window made at the new DPI.
TEST_F(WindowFit, AMoveToAnotherDpiTakesTheSuggestedSizeUnlessTheTextsNeedMore)
{
    for (const std::wstring& tag : carried_languages())
        for (auto dpis : {std::make_pair(192u, 96u), std::make_pair(96u, 192u)}) {
            fit_case from{tag, dpis.first}, to{tag, dpis.second};
            SCOPED_TRACE(::testing::PrintToString(from) + " to " + ::testing::PrintToString(to));
            // What a window made at the new DPI needs at least.
            create(to);
            SIZE smallest = smallest_size(window);
            DestroyWindow(window);

            create(from);
            RECT was = {};
            GetWindowRect(window, &was);
            RECT suggested = {was.left, was.top,
                              was.left + MulDiv(was.right - was.left, (int)to.dpi, (int)from.dpi),
                              was.top + MulDiv(was.bottom - was.top, (int)to.dpi, (int)from.dpi)};
            test_dpi = to.dpi;
            SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(to.dpi, to.dpi), (LPARAM)&suggested);

            MONITORINFO monitor = {};
            monitor.cbSize = sizeof monitor;
            GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
            LONG want_width = std::min(std::max(suggested.right - suggested.left, smallest.cx),
                                       monitor.rcWork.right - monitor.rcWork.left);
            LONG want_height = std::min(std::max(suggested.bottom - suggested.top, smallest.cy),
                                        monitor.rcWork.bottom - monitor.rcWork.top);
            RECT now = {};
            GetWindowRect(window, &now);
            EXPECT_EQ(now.right - now.left, want_width) << "suggested " << suggested.right - suggested.left;
            EXPECT_EQ(now.bottom - now.top, want_height) << "suggested " << suggested.bottom - suggested.top;
            if (want_width == suggested.right - suggested.left && want_height == suggested.bottom - suggested.top) {
                EXPECT_TRUE(EqualRect(&now, &suggested)) << "not where Windows put it";
            }
            expect_fit(to);

            SIZE smallest_now = smallest_size(window);
            EXPECT_EQ(smallest_now.cx, smallest.cx) << "the smallest width is the old monitor's";
            EXPECT_EQ(smallest_now.cy, smallest.cy) << "the smallest height is the old monitor's";
            {
                SCOPED_TRACE("at the smallest size");
                expect_fit(to);
            }
            DestroyWindow(window);
        }
}

// English keeps the fixed layout and the fixed size (unless the monitor is
// smaller): its texts fit them at every scale.
TEST_F(WindowFit, EnglishKeepsTheFixedLayout)
{
    for (UINT dpi : {96u, 120u, 144u, 192u}) {
        SCOPED_TRACE(dpi);
        create({L"en", dpi});
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        RECT outer = {};
        GetWindowRect(window, &outer);
        EXPECT_EQ(outer.right - outer.left,
                  std::min<int>(scale_96(window_width_96, dpi), monitor.rcWork.right - monitor.rcWork.left));
        EXPECT_EQ(outer.bottom - outer.top,
                  std::min<int>(scale_96(window_height_96, dpi), monitor.rcWork.bottom - monitor.rcWork.top));
        RECT client = {};
        GetClientRect(window, &client);
        control_layout fixed = compute_layout(client.right, client.bottom, dpi);
        const control_rect* want[] = {&fixed.intro_label, &fixed.choose_button, &fixed.open_logs_button,
                                      &fixed.close_button, &fixed.status_label, &fixed.progress_bar,
                                      &fixed.output_pane};
        HWND got[] = {launcher_state.intro_label, launcher_state.choose_button, launcher_state.open_logs_button,
                      launcher_state.close_button, launcher_state.status_label, launcher_state.progress_bar,
                      launcher_state.output_pane};
        for (int i = 0; i < 7; ++i) {
            RECT r = client_rect_of(got[i], window);
            EXPECT_EQ(r.left, want[i]->x) << i;
            EXPECT_EQ(r.top, want[i]->y) << i;
            EXPECT_EQ(r.right - r.left, want[i]->width) << i;
            EXPECT_EQ(r.bottom - r.top, want[i]->height) << i;
        }
        DestroyWindow(window);
    }
}

// A right-to-left language mirrors the window: "Choose disc image..." at the
// right, "Close" at the left, the texts right-aligned, while the output pane
// keeps the script's left-to-right text; the process's dialogs (the
// open-file dialog) and boxes follow: the question on Close is read and
// aligned right to left (Wine shows neither flag, so the box's style is
// checked as asked for). A left-to-right one mirrors nothing.
TEST_F(WindowFit, RightToLeftMirrorsAllButTheOutputPane)
{
    for (const std::wstring& tag : carried_languages()) {
        SCOPED_TRACE(utf8(tag));
        bool rtl = right_to_left(tag);
        create({tag, 96});
        EXPECT_EQ(ui_text_rtl() != 0, rtl);
        EXPECT_EQ((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, rtl);
        DWORD layout = 0;
        GetProcessDefaultLayout(&layout);
        EXPECT_EQ(layout, rtl ? (DWORD)LAYOUT_RTL : 0u);
        for (HWND control : {launcher_state.intro_label, launcher_state.choose_button, launcher_state.open_logs_button,
                             launcher_state.close_button, launcher_state.status_label, launcher_state.progress_bar})
            EXPECT_EQ((GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, rtl);
        EXPECT_EQ(GetWindowLongW(launcher_state.output_pane, GWL_EXSTYLE) & (WS_EX_LAYOUTRTL | WS_EX_RTLREADING), 0);

        RECT window_rect = {}, choose = {}, close = {}, open_logs = {};
        GetWindowRect(window, &window_rect);
        GetWindowRect(launcher_state.choose_button, &choose);
        GetWindowRect(launcher_state.close_button, &close);
        GetWindowRect(launcher_state.open_logs_button, &open_logs);
        if (rtl) {
            EXPECT_GT(choose.left, open_logs.right);
            EXPECT_GT(open_logs.left, close.right);
            EXPECT_GT(choose.right, (window_rect.left + window_rect.right) / 2);
        } else {
            EXPECT_LT(choose.right, open_logs.left);
            EXPECT_LT(open_logs.right, close.left);
            EXPECT_LT(choose.left, (window_rect.left + window_rect.right) / 2);
        }
        expect_fit({tag, 96});

        launcher_state.setup_running = 1;
        SendMessageW(window, WM_CLOSE, 0, 0);   // answered No: the window stays
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].owner, window);
        EXPECT_EQ(boxes[0].text, ui_text(IDS_CLOSE_QUESTION));
        EXPECT_EQ(boxes[0].style & (MB_RTLREADING | MB_RIGHT), rtl ? (UINT)(MB_RTLREADING | MB_RIGHT) : 0u);
        EXPECT_EQ(boxes[0].style & ~(UINT)(MB_RTLREADING | MB_RIGHT), (UINT)(MB_YESNO | MB_ICONQUESTION));
        boxes.clear();
        launcher_state.setup_running = 0;
        DestroyWindow(window);
        SetProcessDefaultLayout(0);
    }
}

}  // namespace
