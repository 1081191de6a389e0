// How a later start learns that the launcher holding this folder crashed:
// the crash report publishes a small named section for it, so that nothing
// needs to be asked of the crashed process's threads (the one that crashed
// takes no messages any more).
#pragma once
#include <windows.h>

enum : DWORD {
    crash_marker_mark = 0x5243564Cu,   // "LVCR"
    crash_marker_name_chars = 48,
};

// The section's contents. box_thread is the thread that shows the crash
// report's box, 0 when no box comes (--batch, or no thread could be made);
// box_coming is set once the dump has ended and the box is being shown.
struct crash_marker {
    volatile DWORD mark;   // crash_marker_mark once box_thread is set
    DWORD box_thread;
    volatile LONG box_coming;
};

// "Local\Lornvale.crashed.<process id>" into out (crash_marker_name_chars).
inline void crash_marker_name(wchar_t* out, DWORD process_id)
{
    static const wchar_t prefix[] = L"Local\\Lornvale.crashed.";
    int n = 0;
    for (; prefix[n]; ++n)
        out[n] = prefix[n];
    wchar_t digits[10];
    int count = 0;
    do {
        digits[count++] = (wchar_t)(L'0' + process_id % 10);
        process_id /= 10;
    } while (process_id != 0);
    while (count > 0)
        out[n++] = digits[--count];
    out[n] = L'\0';
}
