// Drives the launcher window of a running Lornvale.exe from the test
// program: finds it, reads its controls, clicks its buttons and handles the
// open-file dialog. Everything polls with a time limit, so a window that
// never shows fails the test instead of hanging it.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

namespace e2e {

// Polls cond every 20 ms until it holds or timeout_ms has passed.
bool wait_until(const std::function<bool()>& cond, DWORD timeout_ms = 30000);

// Milliseconds on the performance counter, for measuring answer times.
double now_ms();

class ui_driver {
public:
    // Waits for the "LVDizidoLauncher" window that belongs to pid.
    explicit ui_driver(DWORD pid, DWORD timeout_ms = 30000);
    bool found() const { return window != nullptr; }

    HWND window = nullptr;
    HWND intro = nullptr, choose = nullptr, open_logs = nullptr, close = nullptr;
    HWND status = nullptr, progress = nullptr, output = nullptr;

    // True while the window exists.
    bool alive() const;
    static std::wstring text(HWND control);
    static bool enabled(HWND control);
    int progress_pos() const;
    // Waits until the control's text is expected; false when it never is.
    bool wait_text(HWND control, const std::wstring& expected, DWORD timeout_ms = 30000) const;
    bool wait_gone(DWORD timeout_ms = 30000) const;
    // Returns once the launcher's thread has taken a message from its queue
    // (so whatever it was doing before has run); false when the window is gone.
    bool sync() const;

    // Presses a button the way a click does (posted, so a box it opens does
    // not block us). Fails the test when the button is disabled.
    void click(HWND button) const;

    // Presses Esc in the window, as the keyboard would: the key goes to the
    // launcher's queue, addressed to its focused control or else the window.
    void press_escape() const;

    // The open-file dialog of this launcher: fills in path and confirms, or
    // cancels when path is empty. False when no dialog showed.
    bool answer_file_dialog(const std::wstring& path, DWORD timeout_ms = 30000) const;

    // Client size, and a control's rectangle in client coordinates.
    SIZE client_size() const;
    RECT child_rect(HWND control) const;

private:
    DWORD pid_;
};

}  // namespace e2e
