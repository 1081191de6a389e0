// The launcher window: the setup's progress on screen, the disc image choice,
// the close confirmation and the outcome of each setup run. Main thread only;
// the reader thread hands its output over through a queue and wakes us with
// WM_SETUP_LINE.
#include "window/launcher_window.h"
#include "window/accessible_controls.h"
#include "window/control_layout.h"
#include "window/dropped_file.h"
#include "window/handed_image.h"
#include "window/keyboard_focus.h"
#include "window/status_announcer.h"
#include "window/taskbar_button.h"
#include "window/window_controls.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/release_paths.h"
#include "core/folder_claim.h"
#include "settings/write_settings.h"
#include "setup/keep_awake.h"
#include "setup/output_handover.h"
#include "setup/setup_messages.h"
#include "setup/setup_job.h"
#include "setup/setup_lines.h"
#include "setup/setup_start.h"
#include "window/output_pane.h"
#include "window/session_end.h"
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <stdlib.h>

enum {
    title_chars = 128,
    intro_chars = 700,
    failure_message_chars = 3000,
};

static const wchar_t window_class[] = L"LVDizidoLauncher";
static const wchar_t caption[] = L"Lornvale Dizido";

static_assert(sizeof(OPENFILENAMEW) == 152, "the whole OPENFILENAMEW, as the 64-bit dialog expects");

static HWND make_control(HWND parent, HINSTANCE instance, const wchar_t* cls, const wchar_t* text,
                         DWORD style, DWORD ex_style, int id)
{
    return CreateWindowExW(ex_style, cls, text, WS_CHILD | style, 0, 0, 10, 10, parent,
                           (HMENU)(INT_PTR)id, instance, nullptr);
}

// Set while the renderer of a successful run is chosen: the Vulkan check can
// take seconds, and the window answers meanwhile (write_settings handles its
// messages). They get what they would get once the choice is written: a
// close closes the window without a question, and the game still follows;
// nothing starts a new run.
static int choosing_renderer;

// Whether a disc image may start a run now: not during one, nor while the
// renderer of a successful one is chosen, nor while a box waits for the
// player (a run started behind it would leave it standing over the run).
static int may_start_run()
{
    return !launcher_state.setup_running && !choosing_renderer && !box_is_up();
}

// The button states of a run under way, and of no run.
static void show_running(int running)
{
    EnableWindow(launcher_state.choose_button, !running);
    SetWindowTextW(launcher_state.close_button, running ? L"Cancel" : L"Close");
    keep_focus_on_a_control(launcher_state.main_window);
}

static int progress_position()
{
    return (int)SendMessageW(launcher_state.progress_bar, PBM_GETPOS, 0, 0);
}

// A run has started: the PC stays awake, the end of the session waits for
// it, and the taskbar button shows its progress until it ends.
static void follow_run_start()
{
    keep_awake_for_setup(1);
    hold_session_for_run(launcher_state.main_window, 1);
    show_taskbar_view(choose_taskbar_view(run_under_way, progress_position()));
}

// A run could not start: the taskbar button shows the failure that the
// message box is about to tell.
static void follow_start_failure()
{
    show_taskbar_view(choose_taskbar_view(run_failed, 0));
}

static void follow_run_progress()
{
    if (launcher_state.setup_running)
        show_taskbar_view(choose_taskbar_view(run_under_way, progress_position()));
}

// A run has ended, however: the PC may sleep again and the session end, the
// taskbar button tells the outcome and flashes when the player is elsewhere,
// unless the window is about to close for the game.
static void follow_run_end(DWORD status)
{
    keep_awake_for_setup(0);
    hold_session_for_run(launcher_state.main_window, 0);
    run_phase phase = phase_after_run(status, launcher_state.setup_done, launcher_state.setup_need_iso);
    show_taskbar_view(choose_taskbar_view(phase, progress_position()));
    if (phase != run_succeeded || launcher_state.no_start)
        flash_if_in_background(launcher_state.main_window);
}

static void on_create(HWND window, const CREATESTRUCTW* create)
{
    wchar_t intro[intro_chars];
    format_text(intro, intro_chars,
                L"Lornvale Dizido %ls builds the game on this PC from your own copy. You need a disc image "
                L"(.iso) of the North American disc, VSPH-00417. The image is only read; nothing is "
                L"downloaded. The first start takes a few minutes; later starts go straight to the game.",
                launcher_state.release_version);
    HINSTANCE instance = create->hInstance;
    launcher_state.intro_label = make_control(window, instance, L"STATIC", intro, WS_VISIBLE, 0, 0);
    launcher_state.choose_button = make_control(window, instance, L"BUTTON", L"Choose disc image...",
                                                WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, ID_CHOOSE_ISO);
    launcher_state.open_logs_button = make_control(window, instance, L"BUTTON", L"Open logs folder",
                                                   WS_VISIBLE | WS_TABSTOP, 0, ID_OPEN_LOGS);
    launcher_state.close_button = make_control(window, instance, L"BUTTON", L"Close",
                                               WS_VISIBLE | WS_TABSTOP, 0, ID_CLOSE);
    launcher_state.status_label = make_control(window, instance, L"STATIC", L"Checking...",
                                               WS_VISIBLE | SS_ENDELLIPSIS | SS_LEFTNOWORDWRAP, 0, 0);
    launcher_state.progress_bar = make_control(window, instance, PROGRESS_CLASSW, nullptr, WS_VISIBLE, 0, 0);
    SendMessageW(launcher_state.progress_bar, PBM_SETRANGE32, 0, 100);
    launcher_state.output_pane =
        make_control(window, instance, L"EDIT", nullptr,
                     WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE,
                     WS_EX_CLIENTEDGE, 0);
    // The default limit (30000 characters under Wine, 32767 on Windows) would
    // stop the pane before it reaches the 60000 at which the setup's line
    // handling cuts it back; 0 lifts it for a multi-line edit.
    SendMessageW(launcher_state.output_pane, EM_SETLIMITTEXT, 0, 0);
    launcher_state.main_window = window;
    make_controls_accessible();
    open_setup_output();
    publish_launcher_window(window);
    watch_taskbar_button(window);
    accept_dropped_files(window);
    apply_message_font(window);
    layout_controls(window);
}

static void on_dpi_changed(HWND window, const RECT* suggested)
{
    SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    apply_message_font(window);
    layout_controls(window);
}

// The window's failure message, when a run failed while another box was up:
// logged at once, shown once that box is answered. One box at a time.
static wchar_t held_failure[failure_message_chars];

static void report_failure(const wchar_t* text)
{
    if (!box_is_up()) {
        report_message(text, MB_ICONERROR);
        return;
    }
    log_printf(L"message: %ls", text);
    lstrcpynW(held_failure, text, failure_message_chars);
}

// After the box that held it. No run can start, and so none can fail, while
// the held failure is shown.
static void show_held_failure()
{
    if (!held_failure[0])
        return;
    show_message(held_failure, MB_ICONERROR);
    held_failure[0] = L'\0';
}

static void on_close(HWND window)
{
    // A box is up (its owner is disabled, so this came from elsewhere, the
    // taskbar say): it is answered first.
    if (box_is_up())
        return;
    if (launcher_state.setup_running) {
        int answer = show_box(L"Stop the build? It will start again from the beginning next time.",
                              MB_YESNO | MB_ICONQUESTION);
        // A run that failed meanwhile is told now, before the window goes.
        show_held_failure();
        if (answer != IDYES)
            return;
        // The run may have ended while the question was shown; then its
        // outcome stands.
        if (launcher_state.setup_running) {
            log_printf(L"build cancelled by the player");
            end_setup_script();
            launcher_state.setup_done = 0;
        }
    }
    // A successful run that ended during the question has destroyed it already.
    if (IsWindow(window))
        DestroyWindow(window);
}

// A disc image the player chose or dropped: a new run with it.
static void start_with_image(const wchar_t* path)
{
    log_printf(L"disc image chosen: %ls", path);
    SendMessageW(launcher_state.progress_bar, PBM_SETPOS, 0, 0);
    if (start_setup(path)) {
        show_running(1);
        follow_run_start();
    } else {
        follow_start_failure();
        report_failure(launcher_state.error_text);
    }
}

// A disc image path as long as Windows gives one (the dialog, a drop, a
// second start); the window takes one at a time.
static wchar_t image_path[iso_path_chars];

static void on_choose_iso()
{
    if (!may_start_run())
        return;   // the button is off then; this is a command from elsewhere
    image_path[0] = L'\0';
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = launcher_state.main_window;
    // Two pairs and the closing zero; with no filter index the first pair is selected.
    dialog.lpstrFilter = L"PS2 disc images (*.iso)\0*.iso\0All files (*.*)\0*.*\0";
    dialog.lpstrFile = image_path;
    dialog.nMaxFile = iso_path_chars;   // characters, not bytes
    dialog.lpstrTitle = L"Choose your Lornvale (NTSC-U, VSPH-00417) disc image";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&dialog))
        return;
    start_with_image(image_path);
}

// A disc image from elsewhere counts as a choice, but not during a run or
// the renderer choice after it, nor while the open-file dialog or the close
// question holds the window.
static int takes_image(HWND window)
{
    return may_start_run() && IsWindowEnabled(window);
}

// One file dropped from Explorer.
static void on_drop_files(HWND window, HDROP drop)
{
    int take = takes_image(window) && dropped_file(drop, image_path, iso_path_chars);
    DragFinish(drop);
    if (take)
        start_with_image(image_path);
}

// A disc image handed over by a second start from this folder. Once taken,
// the second start is let go before the run starts: it ends while we work.
static LRESULT on_copy_data(HWND window, const COPYDATASTRUCT* copy)
{
    if (!takes_image(window) || !handed_image(copy, image_path, iso_path_chars))
        return FALSE;
    ReplyMessage(TRUE);
    start_with_image(image_path);
    return TRUE;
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
    case ID_CHOOSE_ISO: on_choose_iso(); break;
    case ID_OPEN_LOGS: on_open_logs(window); break;
    case ID_CLOSE:
    case IDCANCEL:   // Esc, through the dialog manager of the message loop
        SendMessageW(window, WM_CLOSE, 0, 0);
        break;
    default: break;
    }
}

// write_settings, with Choose off while it runs. Returns 0 when the window
// was closed meanwhile.
static int write_settings_answering(HWND window)
{
    choosing_renderer = 1;
    EnableWindow(launcher_state.choose_button, FALSE);
    keep_focus_on_a_control(window);
    write_settings();
    choosing_renderer = 0;
    if (!IsWindow(window))
        return 0;
    EnableWindow(launcher_state.choose_button, TRUE);
    return 1;
}

static void on_setup_ended(HWND window, DWORD status)
{
    launcher_state.setup_running = 0;
    forget_setup_script();
    show_running(0);
    log_printf(L"setup ended with status %lu (done %d, need-iso %d)", status, launcher_state.setup_done ? 1 : 0,
               launcher_state.setup_need_iso ? 1 : 0);
    follow_run_end(status);
    if (status == 0 && launcher_state.setup_done) {
        // Closed during the check: the run goes on as after a close once
        // Ready, with the choice written and setup_done set.
        if (!write_settings_answering(window))
            return;
        show_status(launcher_state.no_start ? L"Ready." : L"Ready. Starting the game...");
        if (!launcher_state.no_start)
            DestroyWindow(launcher_state.main_window);
    } else if (launcher_state.setup_need_iso) {
        show_status(L"Choose your disc image to begin.");
    } else {
        wchar_t message[failure_message_chars];
        format_text(message, failure_message_chars,
                    L"%ls\n\nThe details are in logs\\launcher.log (in %ls). If you report this, please attach "
                    L"that file.",
                    launcher_state.error_text[0] ? launcher_state.error_text : L"The build stopped.",
                    launcher_state.install_dir);
        show_status(L"Stopped. See the message, then choose a disc image to try again.");
        report_failure(message);
    }
}

// The longest the window works through waiting setup output before it looks
// at its other messages again.
static const double output_slice_ms = 10;

static double now_ms()
{
    LARGE_INTEGER frequency, count;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return 1000.0 * (double)count.QuadPart / (double)frequency.QuadPart;
}

// A wake-up from the reader (or anyone: it carries nothing). Takes the setup
// output that waits, the lines in order and then the run's end, a slice at a
// time; when more waits, a wake-up to itself brings the window back.
static void on_setup_output(HWND window)
{
    double start = now_ms();
    for (;;) {
        queue_item item = take_setup_output();
        if (item.kind == queue_nothing)
            return;
        if (item.kind == queue_item_end) {
            flush_setup_output();
            on_setup_ended(window, item.status);   // may destroy the window: then nothing waits any more
            continue;
        }
        handle_setup_lines(item.lines);
        free(item.lines);
        follow_run_progress();
        if (now_ms() - start >= output_slice_ms && setup_lines_waiting() &&
            PostMessageW(window, WM_SETUP_LINE, 0, 0))
            return;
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
    keep_awake_for_setup(0);   // a run cancelled with the window
    hold_session_for_run(launcher_state.main_window, 0);
    close_taskbar_button();
    close_setup_output();   // frees what the reader still handed over
    PostQuitMessage(0);
}

LRESULT CALLBACK launcher_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE: on_create(window, (const CREATESTRUCTW*)lparam); return 0;
    case WM_SIZE: layout_controls(window); return 0;
    case WM_DPICHANGED: on_dpi_changed(window, (const RECT*)lparam); return 0;
    case WM_CLOSE: on_close(window); return 0;
    case WM_DESTROY: on_destroy(); return 0;
    case WM_DROPFILES: on_drop_files(window, (HDROP)wparam); return 0;
    case WM_COPYDATA: return on_copy_data(window, (const COPYDATASTRUCT*)lparam);
    case WM_COMMAND: on_command(window, LOWORD(wparam)); return 0;
    case WM_SETUP_LINE: on_setup_output(window); return 0;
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

int run_setup_window(HINSTANCE instance)
{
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
    format_text(title, title_chars, L"%ls %ls - first start", caption, launcher_state.release_version);
    UINT system_dpi = GetDpiForSystem();
    int dpi = system_dpi ? (int)system_dpi : 96;
    HWND window = CreateWindowExW(0, window_class, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  scale_96(window_width_96, dpi), scale_96(window_height_96, dpi), nullptr,
                                  nullptr, instance, nullptr);
    if (!window)
        return 0;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    show_running(1);
    if (start_setup(launcher_state.iso_path)) {
        follow_run_start();
    } else {
        // The buttons of no run before the box: whatever asks the window
        // once the box is answered finds them so.
        show_running(0);
        follow_start_failure();
        report_message(launcher_state.error_text, MB_ICONERROR);
    }

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return 1;
}
