// The output pane's text, kept here exactly as adding every shown line to the
// pane one by one would leave it, cut-backs included. Putting text into an
// edit control costs a layout from the edit point on each time, and laying
// out a full pane takes the window thread a tenth of a second and more under
// Wine, so the control is only brought up to date now and then, cheaply
// while output flows, and by pieces of at most pane_step_chars, between
// which the window answers what is sent to it:
// - While output flows, an update shows the newest lines: a small addition
//   at the control's end when that does it (with a cut at its start when
//   little stays behind the cut), or else only the newest whole lines that
//   fill the control's view, at most pane_tail_chars characters (to which
//   small additions are then added). After every update the control rests
//   for a time that grows with the update's time on the clock (a thread that
//   the system kept waiting within it was kept from answering too), at most
//   pane_longest_rest_ms; while lines keep waiting for the window (a flood
//   it has not caught up with) it also waits at least pane_least_lag_ms.
// - Once the output has paused for pane_pause_ms with the window caught up,
//   the control shows the newest lines whatever its rest, and after the
//   rest the whole text: exactly this text, with an addition at its end, or
//   the whole text put in anew (never a cut that would lay out what stays
//   behind it again). The run's end brings the whole text at once.
// So the newest line is never long behind the status line, and a flood
// costs the window little.
#pragma once
#include "setup/line_protocol.h"
#include <stddef.h>
#include <stdint.h>

enum {
    pane_trim_above = 60000,     // the pane is cut back when it holds more than this
    pane_trim_chars = 20000,     // ... by this many characters from its start
    // At most 60000 characters before a line is added (more are cut back
    // first), then the longest shown line, its CR LF and a terminator.
    pane_content_chars = pane_trim_above + protocol_text_chars + 2,
    pane_least_lag_ms = 250,   // shortest lag of the control while lines keep waiting
    // After an update, the control rests pane_rest_factor times as long as
    // the update took on the clock (or the window thread's own time in it,
    // when a coarse clock gives more), at most pane_longest_rest_ms: under a
    // flood the pane takes at most a ninth of the window's time, on a busy
    // PC too, where the thread waits for the processor within an update and
    // what is sent to the window meanwhile waits for the update's next step.
    pane_rest_factor = 8,
    pane_longest_rest_ms = 500,
    // Output that pauses this long brings the control to the whole text.
    pane_pause_ms = 100,
    // The most an update while output flows adds to the control; more, and
    // it shows only the newest whole lines: enough to fill its view (a
    // quarter more characters than its rows times its columns), at least
    // pane_least_tail_chars and at most pane_tail_chars. Laying out text
    // costs the window in proportion to it.
    pane_tail_chars = 6000,
    pane_least_tail_chars = 500,
    // The most characters one call puts into the control, or keeps behind a
    // cut at its start: the control lays out the text from the edit point
    // on, so each call costs the window at most this much, however long the
    // pane is, and the window answers its sent messages between calls.
    pane_step_chars = 512,
};

struct pane_content {
    wchar_t text[pane_content_chars];   // the pane's text: the shown lines, each ended by CR LF
    size_t length;                    // characters in text
    // Positions in the run of every character ever shown, counted from the
    // first: text starts at dropped (what the cut-backs removed before it);
    // the control holds shown_from up to shown_to.
    uint64_t dropped;
    uint64_t shown_from;
    uint64_t shown_to;
};

// What to do to the control: either set its text to append, or remove cut
// characters from its start, put the caret at keep (its length then) and
// add append there. Either way it then holds length characters.
struct pane_update {
    int replace;
    size_t cut;
    size_t keep;
    const wchar_t* append;   // zero-terminated; empty when nothing is new
    size_t length;
};

// How many characters to remove from the start of a pane that holds length
// characters before a line is added.
size_t pane_chars_to_remove(size_t length);

// An empty pane, and an empty control.
void pane_content_begin(pane_content* content);

// The rule itself, on a caller's text of length characters (room for
// pane_content_chars): a text that holds more than 60000 characters loses its
// first 20000, then the line (at most protocol_text_chars - 1 characters are
// taken) and CR LF are added. Returns the new length; the text stays
// zero-terminated.
size_t pane_add_line(wchar_t* text, size_t length, const wchar_t* line);

// Adds one shown line to the pane's text (pane_add_line); the control is not
// touched.
void pane_content_add(pane_content* content, const wchar_t* line);

// Whether the control differs from the text.
int pane_content_waiting(const pane_content* content);

// Whether the control lacks the text's newest line.
int pane_content_behind(const pane_content* content);

// How long the control rests after an update that took took_ms on the
// clock, in which the window thread worked work_ms (its own CPU time).
uint64_t pane_rest_ms(uint64_t work_ms, uint64_t took_ms);

// The moments that decide the control's next update, in ms on one clock.
struct pane_times {
    uint64_t lagging_since;   // the control last came to lack the newest line
    uint64_t newest_line;     // the newest line was added to the text
    uint64_t rest_until;      // the rest after the last update ends
};

// The control's next update: in wait ms (0: now; pane_never: none is due
// until more lines come), and whether it is to the whole text.
struct pane_due {
    uint64_t wait;
    int whole;
};
static const uint64_t pane_never = UINT64_MAX;

// When the control, whose text differs from content's, is due, and for what.
// While it lacks the newest line, an update that shows the newest lines:
// once its rest is over; with lines waiting for the window not before
// pane_least_lag_ms from lagging_since, and without, at the latest
// pane_pause_ms after the newest line. Once it ends with the newest line,
// the whole text, with no lines waiting: once its rest is over and not
// before pane_pause_ms after the newest line.
pane_due pane_update_due(const pane_content* content, const pane_times* times, uint64_t now, int lines_waiting);

// The edits that bring the control to the whole text, which the caller then
// makes; from here on the control counts as holding it. A cut is made only
// when at most pane_step_chars stay behind it; else the text replaces the
// control's.
pane_update pane_content_update(pane_content* content);

// How many characters the newest lines take to fill a view of rows rows of
// columns average characters (pane_tail_for_view's bounds).
size_t pane_tail_for_view(long rows, long columns);

// The same as pane_content_update, when that means an addition of at most
// tail characters (and a cut, when at most pane_step_chars stay behind it). Else, when the control shows only newest lines: the
// new lines added to them, as long as it then holds at most twice tail.
// Else the control is to show only the newest whole lines of at most tail
// characters (or the newest line, when longer).
pane_update pane_content_update_newest(pane_content* content, size_t tail);

// Where the piece of text[from, length) that the next call puts into the
// control ends: after the last line end within pane_step_chars of from, or
// else pane_step_chars on (one less when that would split a surrogate pair),
// or at length.
size_t pane_piece_end(const wchar_t* text, size_t length, size_t from);
