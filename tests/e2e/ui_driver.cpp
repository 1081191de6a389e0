/*
 * Finds another process's top-level window by process id and class, then works it from outside
 * with window messages. The constructor stores the handles of the window and its controls, and the
 * other methods act on those, so found() has to be true before they are used. Text and progress
 * are read with sent messages, which wait for the answer, while clicks and keys are posted and
 * return at once. Waiting goes through wait_until, which polls on the calling thread.
 */
#include "e2e/ui_driver.h"
#include "e2e/harness.h"
#include "window/window_controls.h"
#include <gtest/gtest.h>
#include <commctrl.h>

namespace e2e {

bool wait_until(const std::function<bool()>& cond, DWORD timeout_ms)
{
    // The condition is tested before the limit, so a timeout of 0 still gets one test. With 50 the
    // tests come at 0, 20, 40 and 60 ms of counted sleep; time spent inside cond is not counted.
    for (DWORD waited = 0;; waited += 20) {
        if (cond())
            return true;
        if (waited >= timeout_ms)
            return false;
        Sleep(20);
    }
}

double now_ms()
{
    static LARGE_INTEGER frequency = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    // Converting to double first keeps the fraction: 25,000 ticks at 10,000,000 a second give 2.5
    // ms.
    return 1000.0 * (double)t.QuadPart / (double)frequency.QuadPart;
}

// Carries the criteria into the EnumWindows callback and the match back out, through its single
// LPARAM.
struct window_search {
    DWORD pid;
    const wchar_t* cls;
    const wchar_t* title;   // null: any
    HWND found;
};

static BOOL CALLBACK find_window(HWND w, LPARAM lp)
{
    window_search* s = (window_search*)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    wchar_t cls[64] = {}, title[256] = {};
    GetClassNameW(w, cls, 64);
    GetWindowTextW(w, title, 256);
    // A window that exists but is still hidden does not match, so callers that poll go on until it
    // is shown.
    if (pid == s->pid && wcscmp(cls, s->cls) == 0 && (!s->title || wcscmp(title, s->title) == 0) &&
        IsWindowVisible(w)) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

static HWND find_top(DWORD pid, const wchar_t* cls, const wchar_t* title)
{
    window_search s = {pid, cls, title, nullptr};
    EnumWindows(find_window, (LPARAM)&s);
    return s.found;
}

ui_driver::ui_driver(DWORD pid, DWORD timeout_ms) : pid_(pid)
{
    HWND w = nullptr;
    // The lambda stores the handle as well as testing it, so w holds the last poll's result, null
    // after a timeout.
    wait_until([&] { return (w = find_top(pid, L"LVDizidoLauncher", nullptr)) != nullptr; }, timeout_ms);
    if (!w)
        return;
    choose = GetDlgItem(w, ID_CHOOSE_ISO);
    open_logs = GetDlgItem(w, ID_OPEN_LOGS);
    close = GetDlgItem(w, ID_CLOSE);
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[64] = {};
        GetClassNameW(c, cls, 64);
        LONG style = GetWindowLongW(c, GWL_STYLE);
        // Both labels have the same class; the style's type bits tell the status line from the
        // intro.
        if (_wcsicmp(cls, L"Static") == 0)
            ((style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP ? status : intro) = c;
        else if (_wcsicmp(cls, PROGRESS_CLASSW) == 0)
            progress = c;
        else if (_wcsicmp(cls, L"Edit") == 0)
            output = c;
    }
    window = w;
}

bool ui_driver::alive() const
{
    return window && IsWindow(window);
}

std::wstring ui_driver::text(HWND control)
{
    int n = (int)SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
    std::wstring t(n + 1, L'\0');
    // The text may change between the two messages. A shorter one is trimmed by the resize below,
    // a longer one is cut to n characters.
    int got = (int)SendMessageW(control, WM_GETTEXT, n + 1, (LPARAM)&t[0]);
    t.resize(got > 0 ? got : 0);
    return t;
}

bool ui_driver::enabled(HWND control)
{
    return IsWindowEnabled(control) != FALSE;
}

int ui_driver::progress_pos() const
{
    return (int)SendMessageW(progress, PBM_GETPOS, 0, 0);
}

bool ui_driver::wait_text(HWND control, const std::wstring& expected, DWORD timeout_ms) const
{
    return wait_until([&] { return text(control) == expected; }, timeout_ms);
}

bool ui_driver::wait_gone(DWORD timeout_ms) const
{
    return wait_until([&] { return !alive(); }, timeout_ms);
}

bool ui_driver::sync() const
{
    DWORD_PTR result = 0;
    // Zero also comes back when the thread has not answered within ten seconds.
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
}

void ui_driver::click(HWND button) const
{
    // A failed ASSERT returns from this function alone: nothing is posted, and the caller runs on.
    ASSERT_TRUE(enabled(button)) << "clicking a disabled button: " << utf8(text(button));
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), (LPARAM)button);
}

void ui_driver::press_escape() const
{
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    HWND target = GetGUIThreadInfo(thread, &gui) && gui.hwndFocus ? gui.hwndFocus : window;
    UINT scan = MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 1 | (scan << 16));
    // Bits 30 and 31 mark a key that was down and is now released; with scan code 1 the value is
    // 0xC0010001.
    PostMessageW(target, WM_KEYUP, VK_ESCAPE, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

bool ui_driver::answer_file_dialog(const std::wstring& path, DWORD timeout_ms) const
{
    const wchar_t* title = L"Choose your Lornvale (NTSC-U, VSPH-00417) disc image";
    HWND dialog = nullptr;
    wait_until([&] { return (dialog = find_top(pid_, L"#32770", title)) != nullptr; }, timeout_ms);
    if (!dialog)
        return false;
    if (path.empty()) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    }
    // The file-name field: an edit inside the combo with id 1148.
    HWND field = GetDlgItem(dialog, 1148);
    HWND edit = field;
    // Goes down through nested combos, for example ComboBoxEx32, ComboBox, Edit, which reaches the
    // edit on the third pass. A level without a fitting child leaves edit null and ends the loop.
    for (int depth = 0; depth < 3 && edit; ++depth) {
        wchar_t cls[64] = {};
        GetClassNameW(edit, cls, 64);
        if (_wcsicmp(cls, L"Edit") == 0)
            break;
        edit = GetWindow(edit, GW_CHILD);
        while (edit) {
            wchar_t inner[64] = {};
            GetClassNameW(edit, inner, 64);
            if (_wcsicmp(inner, L"Edit") == 0 || _wcsicmp(inner, L"ComboBox") == 0)
                break;
            edit = GetWindow(edit, GW_HWNDNEXT);
        }
    }
    EXPECT_NE(edit, nullptr) << "no file-name field in the open-file dialog";
    // Sent, not posted, so the path is in the field before OK is handled.
    SendMessageW(edit ? edit : field, WM_SETTEXT, 0, (LPARAM)path.c_str());
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return true;
}

SIZE ui_driver::client_size() const
{
    RECT r = {};
    GetClientRect(window, &r);
    return SIZE{r.right, r.bottom};
}

RECT ui_driver::child_rect(HWND control) const
{
    RECT r = {};
    GetWindowRect(control, &r);
    // The rectangle is passed as two points, its corners, from screen to client coordinates.
    MapWindowPoints(nullptr, window, (POINT*)&r, 2);
    return r;
}

}  // namespace e2e
