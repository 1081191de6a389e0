// How far the output pane trails the status line once a flood of setup
// output pauses, measured on the real launcher window.
#pragma once
#include <string>

namespace e2e {

// A QueryPerformanceCounter reading in milliseconds.
double precise_now_ms();

// What the pane holds after the line is added to pane: the oldest 20000
// characters go first when it holds more than 60000.
void add_pane_line(std::wstring& pane, const std::wstring& line);

struct pane_lag {
    bool status_seen = false;   // the status line read "Tail"
    bool pane_seen = false;     // the pane then ended with "tail marker"
    double lag_ms = 0;          // from the first to the second
    bool whole_seen = false;    // and then held exactly what adding every line leaves
};

// A window run whose script prints lines lines of 100 bytes, pauses pause_ms,
// then prints "@stage Tail" and "tail marker" and waits. Polls the status
// line until it reads "Tail", then the pane until it ends with "tail
// marker", then until it holds the whole text; then ends the run. suffix
// names the release folder.
pane_lag measure_pane_lag(unsigned long lines, const std::wstring& suffix, unsigned pause_ms = 1500);

}  // namespace e2e
