// The launcher window: its class, its controls, layout, fonts, focus, timers,
// the close confirmation, and the dispatch of its messages. What a setup run
// does in it is window/setup_run.h. Main thread only; the reader thread hands
// its output over through a queue and wakes us with WM_SETUP_OUTPUT_WAITING.
#include "window/launcher_window.h"
#include "window/accessible_controls.h"
#include "window/control_layout.h"
#include "window/dropped_file.h"
#include "window/keyboard_focus.h"
#include "window/setup_run.h"
#include "window/status_announcer.h"
#include "window/taskbar_button.h"
#include "window/window_controls.h"
#include "claim/folder_claim.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/message_box.h"
#include "lang/reading_direction.h"
#include "core/release_paths.h"
#include "lang/ui_text.h"
#include "setup/keep_awake.h"
#include "setup/output_handover.h"
#include "setup/setup_messages.h"
#include "window/output_pane.h"
#include "window/session_end.h"
#include <commctrl.h>
#include <shellapi.h>

enum {
    title_chars = 128,
    intro_chars = 700,
};

static const wchar_t window_class[] = L"LVDizidoLauncher";
static const wchar_t caption[] = L"Lornvale Dizido";

static HWND make_control(HWND parent, HINSTANCE instance, const wchar_t* cls, const wchar_t* text,
                         DWORD style, DWORD ex_style, int id)
{
    return CreateWindowExW(ex_style, cls, text, WS_CHILD | style, 0, 0, 10, 10, parent,
                           (HMENU)(INT_PTR)id, instance, nullptr);
}

static void on_create(HWND window, const CREATESTRUCTW* create)
{
    wchar_t intro[intro_chars];
    format_shown(intro, intro_chars, ui_format<IDS_INTRO>(), launcher_state.release_version);
    HINSTANCE instance = create->hInstance;
    // Mirrored with a mirrored window, all but the output pane, whose text
    // is the script's (left to right) with its scroll bar at its end.
    DWORD mirrored = window_child_ex_style(window);
    launcher_state.intro_label = make_control(window, instance, L"STATIC", intro, WS_VISIBLE, mirrored, 0);
    launcher_state.choose_button = make_control(window, instance, L"BUTTON", ui_text(IDS_CHOOSE_BUTTON),
                                                WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, mirrored, ID_CHOOSE_ISO);
    launcher_state.open_logs_button = make_control(window, instance, L"BUTTON", ui_text(IDS_OPEN_LOGS_BUTTON),
                                                   WS_VISIBLE | WS_TABSTOP, mirrored, ID_OPEN_LOGS);
    launcher_state.close_button = make_control(window, instance, L"BUTTON", ui_text(IDS_CLOSE_BUTTON),
                                               WS_VISIBLE | WS_TABSTOP, mirrored, ID_CLOSE);
    launcher_state.status_label = make_control(window, instance, L"STATIC", ui_text(IDS_STATUS_CHECKING),
                                               WS_VISIBLE | SS_ENDELLIPSIS | SS_LEFTNOWORDWRAP, mirrored, 0);
    launcher_state.progress_bar =
        make_control(window, instance, PROGRESS_CLASSW, nullptr, WS_VISIBLE, mirrored, 0);
    SendMessageW(launcher_state.progress_bar, PBM_SETRANGE32, 0, 100);
    launcher_state.output_pane =
        make_control(window, instance, L"EDIT", nullptr,
                     WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE,
                     WS_EX_CLIENTEDGE, 0);
    // The default limit (30000 characters under Wine, 32767 on Windows) would
    // stop the pane before it reaches the pane_trim_above (60000) characters
    // above which its text is cut back (window/pane_content.h); 0 lifts it
    // for a multi-line edit.
    SendMessageW(launcher_state.output_pane, EM_SETLIMITTEXT, 0, 0);
    launcher_state.main_window = window;
    make_controls_accessible();
    open_setup_output();
    publish_launcher_window(window);
    watch_taskbar_button(window);
    accept_dropped_files(window);
    apply_message_font(window);
    layout_controls(window);
    fit_window_to_texts(window);   // lays out again when it changes the size
}

// The window takes the suggested rectangle unless its texts need more at the
// new DPI. The new font comes first: the smallest size (WM_GETMINMAXINFO,
// asked during the move) and the fit measure the texts with the controls'
// fonts, which would still be the old monitor's.
static void on_dpi_changed(HWND window, const RECT* suggested)
{
    apply_message_font(window);
    SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    layout_controls(window);
    fit_window_to_texts(window);
}

static void on_close(HWND window)
{
    // A box is up (its owner is disabled, so this came from elsewhere, the
    // taskbar say): it is answered first.
    if (box_is_up())
        return;
    if (launcher_state.setup_running) {
        int answer = show_box(ui_text(IDS_CLOSE_QUESTION),
                              MB_YESNO | MB_ICONQUESTION);
        // A run that failed meanwhile is told now, before the window goes.
        show_held_failure();
        if (answer != IDYES)
            return;
        // The run may have ended while the question was shown; then its
        // outcome stands.
        cancel_run();
    }
    // A successful run that ended during the question has destroyed it already.
    if (IsWindow(window))
        DestroyWindow(window);
}

static void on_open_logs(HWND window)
{
    wchar_t logs[path_chars];
    form_path(logs, rel::logs);
    ShellExecuteW(window, L"open", logs, nullptr, nullptr, SW_SHOWNORMAL);
}

static void on_command(HWND window, int id)
{
    switch (id) {
    case ID_CHOOSE_ISO: choose_image_and_start(); break;
    case ID_OPEN_LOGS: on_open_logs(window); break;
    case ID_CLOSE:
    case IDCANCEL:   // Esc, through the dialog manager of the message loop
        SendMessageW(window, WM_CLOSE, 0, 0);
        break;
    default: break;
    }
}

static void on_timer(WPARAM id)
{
    if (id == pane_timer_id)
        on_pane_timer();
    else if (id == status_timer_id)
        on_status_timer();
}

static void on_destroy()
{
    publish_launcher_window(nullptr);
    flush_status_announcement();
    release_accessible_objects();
    keep_awake_for_setup(0);   // a run cancelled with the window
    hold_session_for_run(launcher_state.main_window, 0);
    close_taskbar_button();
    close_setup_output();   // frees what the reader still handed over
    PostQuitMessage(0);
}

LRESULT CALLBACK launcher_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (launcher_state.crashed)
        return DefWindowProcW(window, message, wparam, lparam);   // the crash report has the process
    switch (message) {
    case WM_CREATE: on_create(window, (const CREATESTRUCTW*)lparam); return 0;
    case WM_SIZE: layout_controls(window); return 0;
    case WM_DPICHANGED: on_dpi_changed(window, (const RECT*)lparam); return 0;
    case WM_GETMINMAXINFO: limit_window_size(window, (MINMAXINFO*)lparam); return 0;
    case WM_CLOSE: on_close(window); return 0;
    case WM_DESTROY: on_destroy(); return 0;
    case WM_DROPFILES: start_with_dropped_image(window, (HDROP)wparam); return 0;
    case WM_COPYDATA: return start_with_handed_image(window, (const COPYDATASTRUCT*)lparam);
    case WM_COMMAND: on_command(window, LOWORD(wparam)); return 0;
    case WM_SETUP_OUTPUT_WAITING: take_waiting_setup_output(window); return 0;
    case WM_TIMER: on_timer(wparam); return 0;
    case WM_ACTIVATE:   // then the default: the focus to the window, and on to a control
        on_activate_for_focus(window, wparam);
        return DefWindowProcW(window, message, wparam, lparam);
    case WM_SETFOCUS: on_window_focus(); return 0;
    case WM_QUERYENDSESSION: return answer_session_end_query(lparam);
    case WM_ENDSESSION: on_session_end(wparam, lparam); return 0;
    default:
        if (is_taskbar_button_created(message)) {
            on_taskbar_button_created(window);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

HWND create_launcher_window(HINSTANCE instance)
{
    follow_reading_direction();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    WNDCLASSW cls = {};
    cls.lpfnWndProc = launcher_wnd_proc;
    cls.hInstance = instance;
    cls.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = (HBRUSH)(INT_PTR)(COLOR_BTNFACE + 1);
    cls.lpszClassName = window_class;
    RegisterClassW(&cls);

    wchar_t title[title_chars];
    format_shown_by_windows(title, title_chars, ui_format<IDS_WINDOW_TITLE>(), caption, launcher_state.release_version);
    UINT system_dpi = dpi_seams.dpi_for_system();
    int dpi = system_dpi ? (int)system_dpi : 96;
    return CreateWindowExW(window_ex_style(), window_class, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, scale_96(window_width_96, dpi), scale_96(window_height_96, dpi), nullptr,
                           nullptr, instance, nullptr);
}

int run_setup_window(HINSTANCE instance)
{
    HWND window = create_launcher_window(instance);
    if (!window)
        return 0;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    start_first_run();

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return 1;
}
