// What the launcher leaves behind when it crashes itself: a minidump in
// logs\launcher-crash.dmp, one line in the launcher log, a box for the
// player (not with --batch), and the exception code as the exit status.
#pragma once

// Prepares the report (paths, texts, the log's handle) and installs it as
// the process's unhandled-exception filter. Call once, after the launcher
// log is open and the options are read. Loads nothing: the dump's library
// is loaded only when a crash happens.
void install_crash_report();
