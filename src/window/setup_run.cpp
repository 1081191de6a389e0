// A setup run as the launcher window lives it: its start with the disc image
// chosen in the open-file dialog, dropped from Explorer or handed over by a
// second start, the taskbar button and the keep-awake request that follow it,
// its output taken a slice at a time, and its end: the renderer choice after
// a good run, the failure box after a bad one. Main thread only.
#include "window/setup_run.h"
#include "window/dropped_file.h"
#include "window/handed_image.h"
#include "window/image_filter.h"
#include "window/keyboard_focus.h"
#include "window/session_end.h"
#include "window/shown_lines.h"
#include "window/status_announcer.h"
#include "window/taskbar_button.h"
#include "claim/image_payload.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/message_box.h"
#include "lang/reading_direction.h"
#include "lang/ui_text.h"
#include "settings/renderer_setting.h"
#include "setup/keep_awake.h"
#include "setup/output_handover.h"
#include "setup/setup_messages.h"
#include "setup/setup_job.h"
#include "setup/setup_start.h"
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <stdlib.h>

enum {
    failure_message_chars = 3000,
    dialog_title_chars = 256,
};

static_assert(sizeof(OPENFILENAMEW) == 152, "the whole OPENFILENAMEW, as the 64-bit dialog expects");

// Set while the renderer of a successful run is chosen: the Vulkan probe can
// take seconds, and the window answers meanwhile
// (probe_vulkan_and_write_settings handles its messages). They get what they
// would get once the choice is written: a close closes the window without a
// question, and the game still follows; nothing starts a new run.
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
    SetWindowTextW(launcher_state.close_button, ui_text(running ? IDS_CANCEL_BUTTON : IDS_CLOSE_BUTTON));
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

// The window's failure message, when a run failed while another box was up:
// logged at once, shown once that box is answered. One box at a time. The
// log keeps it in English (logged), the player reads it in the chosen
// language (shown).
static wchar_t held_failure[failure_message_chars + report_text_slack];

static void report_failure(const wchar_t* logged, const wchar_t* shown)
{
    if (!box_is_up()) {
        report_message_shown(logged, shown, MB_ICONERROR);
        return;
    }
    log_printf(L"message: %ls", logged);
    lstrcpynW(held_failure, shown, failure_message_chars + report_text_slack);
}

// After the box that held it. No run can start, and so none can fail, while
// the held failure is shown.
void show_held_failure()
{
    if (!held_failure[0])
        return;
    show_message(held_failure, MB_ICONERROR);
    held_failure[0] = L'\0';
}

void cancel_run()
{
    if (!launcher_state.setup_running)
        return;
    log_printf(L"build cancelled by the player");
    end_setup_script();
    launcher_state.setup_done = 0;
}

// A new run with a disc image the player chose, dropped or had handed over.
// Returns 1 when the run started; a start that failed has its failure in
// error_text, for the caller to tell once nobody waits for its answer. A
// second start that waits for the hand-over's answer (reply) is answered as
// soon as the run has started: nothing that follows can make it report a
// run that did start as failed.
static int begin_run_with_image(const wchar_t* path, int reply)
{
    if (launcher_state.crashed)
        return 0;   // the open-file dialog ended after a crash
    log_printf(L"disc image chosen: %ls", path);
    SendMessageW(launcher_state.progress_bar, PBM_SETPOS, 0, 0);
    if (!start_setup(path)) {
        follow_start_failure();
        return 0;
    }
    if (reply)
        ReplyMessage(image_answer_run_started);
    show_running(1);
    follow_run_start();
    return 1;
}

static void tell_start_failure()
{
    if (!launcher_state.crashed)
        report_failure(launcher_state.error_text, shown_error_text());
}

static void start_with_image(const wchar_t* path)
{
    if (!begin_run_with_image(path, 0))
        tell_start_failure();
}

// A disc image path as long as Windows gives one (the dialog, a drop, a
// second start); the window takes one at a time.
static wchar_t image_path[iso_path_chars];

void choose_image_and_start()
{
    if (!may_start_run())
        return;   // the button is off then; this is a command from elsewhere
    image_path[0] = L'\0';
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = launcher_state.main_window;
    // Two pairs and the closing zero; with no filter index the first pair is selected.
    // The dialog draws its title and filter names in Windows' direction.
    wchar_t filter[filter_chars], iso_name[filter_chars], all_name[filter_chars], title[dialog_title_chars];
    shown_by_windows(iso_name, filter_chars, ui_text(IDS_FILTER_ISO));
    shown_by_windows(all_name, filter_chars, ui_text(IDS_FILTER_ALL));
    form_image_filter(filter, filter_chars, iso_name, all_name);
    shown_by_windows(title, dialog_title_chars, ui_text(IDS_DIALOG_TITLE));
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = image_path;
    dialog.nMaxFile = iso_path_chars;   // characters, not bytes
    dialog.lpstrTitle = title;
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

void start_with_dropped_image(HWND window, HDROP drop)
{
    int take = takes_image(window) && dropped_file(drop, image_path, iso_path_chars);
    DragFinish(drop);
    if (take)
        start_with_image(image_path);
}

// The second start waits for our answer and ends with it: it is told the
// image was taken only once the run has started, and is let go before the
// box that tells a failed start, so that the box does not hold it.
LRESULT start_with_handed_image(HWND window, const COPYDATASTRUCT* copy)
{
    if (!takes_image(window) || !handed_image(copy, image_path, iso_path_chars))
        return image_answer_not_taken;
    if (begin_run_with_image(image_path, 1))
        return image_answer_run_started;   // answered as the run started
    ReplyMessage(image_answer_run_not_started);
    tell_start_failure();
    return image_answer_run_not_started;
}

// probe_vulkan_and_write_settings, with Choose off while it runs. Returns 0
// when the window was closed meanwhile.
static int choose_renderer_answering(HWND window)
{
    choosing_renderer = 1;
    EnableWindow(launcher_state.choose_button, FALSE);
    keep_focus_on_a_control(window);
    probe_vulkan_and_write_settings();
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
        // Closed during the probe: the run goes on as after a close once
        // Ready, with the choice written and setup_done set.
        if (!choose_renderer_answering(window))
            return;
        show_status(ui_text(launcher_state.no_start ? IDS_STATUS_READY : IDS_STATUS_READY_STARTING));
        if (!launcher_state.no_start)
            DestroyWindow(launcher_state.main_window);
    } else if (launcher_state.setup_need_iso) {
        show_status(ui_text(IDS_STATUS_CHOOSE_IMAGE));
    } else {
        int reason = launcher_state.error_text[0] != 0;
        wchar_t logged[failure_message_chars], shown[failure_message_chars + report_text_slack];
        format_text(logged, failure_message_chars, ui_format_english<IDS_SETUP_FAILED>(),
                    reason ? launcher_state.error_text : ui_text_english(IDS_BUILD_STOPPED), launcher_state.install_dir);
        format_shown(shown, failure_message_chars + report_text_slack, ui_format<IDS_SETUP_FAILED>(),
                    reason ? shown_error_text() : ui_text(IDS_BUILD_STOPPED), launcher_state.install_dir);
        show_status(ui_text(IDS_STATUS_STOPPED));
        report_failure(logged, shown);
    }
}

// The longest the window works through waiting setup output before it looks
// at its other messages again, in wall time: on a busy PC the thread can
// lose the processor within a slice, and whatever was sent to the window
// meanwhile waits for the slice's end. A block of lines takes a fraction of
// this; an update of the output pane answers sent messages between its
// steps (window/output_pane.h).
static const double output_slice_ms = 2;

static double now_ms()
{
    LARGE_INTEGER frequency, count;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return 1000.0 * (double)count.QuadPart / (double)frequency.QuadPart;
}

// Takes the lines in order and then the run's end, a slice at a time; when
// more waits, a wake-up to itself brings the window back. What the lines
// show (the stage, the progress bar, the output pane) and the taskbar
// button follow them once a slice, before the run's end and at the slice's
// end: asking the progress bar for its position costs a tenth of a
// millisecond under Wine, more than a block of lines, and a flood brings
// one block for every line or two.
void take_waiting_setup_output(HWND window)
{
    double start = now_ms();
    int progressed = 0;   // lines taken since the taskbar button last followed them
    for (;;) {
        queue_item item = take_setup_output();
        if (item.kind == queue_nothing)
            break;
        if (item.kind == queue_item_end) {
            flush_setup_output();
            if (progressed)
                follow_run_progress();
            progressed = 0;
            on_setup_ended(window, item.status);   // may destroy the window: then nothing waits any more
            continue;
        }
        handle_setup_lines(item.lines);
        free(item.lines);
        progressed = 1;
        if (now_ms() - start >= output_slice_ms && setup_lines_waiting() &&
            PostMessageW(window, WM_SETUP_OUTPUT_WAITING, 0, 0))
            break;
    }
    if (progressed) {
        show_setup_output();
        follow_run_progress();
    }
}

void start_first_run()
{
    show_running(1);
    if (start_setup(launcher_state.iso_path)) {
        follow_run_start();
    } else {
        // The buttons of no run before the box: whatever asks the window
        // once the box is answered finds them so.
        show_running(0);
        follow_start_failure();
        report_message_shown(launcher_state.error_text, shown_error_text(), MB_ICONERROR);
    }
}
