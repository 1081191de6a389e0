// The setup's output lines in the launcher window: the status label, the
// progress bar and the output pane. Main thread only.
#include "window/shown_lines.h"
#include "core/launcher_state.h"
#include "lang/reading_direction.h"
#include "core/text.h"
#include "setup/line_block.h"
#include "setup/line_handling.h"
#include "window/output_pane.h"
#include "window/status_announcer.h"
#include <commctrl.h>
#include <stdlib.h>

// The newest stage and progress of the lines handled since the controls were
// last set: a flood can bring thousands in one block, and each setting costs
// a repaint, so only the last one of a block is shown.
static wchar_t stage_text[protocol_text_chars];

// Room for the marks that keep the stage's own reading order in a
// right-to-left window (lang/reading_direction.h): its embedding, and the
// ends of the script's own marks.
enum { stage_marks_chars = 80 };
static int stage_waiting, progress_waiting, progress_position;

// Keeps what a line, logged and followed, shows.
static void keep_shown(const protocol_line& read)
{
    switch (read.kind) {
    case setup_line_progress:
        progress_position = _wtoi(read.rest);
        progress_waiting = launcher_state.progress_bar != nullptr;
        break;
    case setup_line_stage:
        copy_text(stage_text, protocol_text_chars, read.rest);
        stage_waiting = launcher_state.status_label != nullptr;
        break;
    default:
        break;
    }
    if (launcher_state.output_pane && setup_line_shown(read.kind))
        pane_show_line(launcher_state.output_pane, read.text);
}

void show_setup_line(const char* line)
{
    protocol_line read;
    handle_setup_line(line, &read);
    keep_shown(read);
}

// Sets the status label and the progress bar to the newest of what was handled.
static void show_stage_and_progress()
{
    if (stage_waiting) {
        wchar_t shown[protocol_text_chars + stage_marks_chars];
        format_shown(shown, sizeof shown / sizeof shown[0], L"%ls", stage_text);
        show_status(shown);
    }
    if (progress_waiting && launcher_state.progress_bar)
        SendMessageW(launcher_state.progress_bar, PBM_SETPOS, (WPARAM)progress_position, 0);
    stage_waiting = progress_waiting = 0;
}

void handle_setup_lines(const setup_lines* lines)
{
    const char* line = first_line(lines);
    protocol_line read;
    for (unsigned i = 0; i < lines->count; ++i, line = next_line(line)) {
        follow_setup_line(line, &read);
        keep_shown(read);
    }
}

void show_setup_output()
{
    show_stage_and_progress();
    show_output_pane();
}

void flush_setup_output()
{
    show_stage_and_progress();
    flush_output_pane();
}
