// Output lines waiting to go into the output pane together. Putting text
// into an edit control costs a layout and a repaint each time, so lines that
// arrive close together are added in one go. While lines trickle in, the
// pane ends up with exactly the text that adding them one by one would have
// left, cut-backs included. Under a flood (more lines than a batch holds
// before the window gets to show them) the batch keeps only the newest whole
// lines and the pane is given those alone: no one could read the rest
// before it scrolled away, and the launcher log keeps every line.
#pragma once
#include "setup/line_protocol.h"
#include <stddef.h>

enum {
    // Text waiting, with its terminator: room for two of the longest shown
    // lines and their line ends, so that one always fits after the older
    // half of a full batch was dropped.
    pane_batch_chars = 2 * (protocol_text_chars + 2),
    pane_batch_interval_ms = 250,      // longest a shown line waits while more keep coming
};

struct pane_batch {
    wchar_t text[pane_batch_chars];    // the lines as the pane shows them, each ended by CR LF
    size_t length;                     // characters in text
    size_t pane_length;                // what the pane will hold once the batch is in
    size_t cut;                        // characters to remove from the pane's start first
    int replace;                       // the pane is to hold text alone (older lines were dropped)
    int open;                          // holds lines not yet in the pane
};

// Starts an empty batch for a pane that holds pane_length characters.
void pane_batch_begin(pane_batch* batch, size_t pane_length);

// Adds one shown line (without CR LF; at most protocol_text_chars - 1
// characters, as every shown line is), applying the pane's cut-back rule as if
// the lines before it were already in the pane.
void pane_batch_add(pane_batch* batch, const wchar_t* line);
