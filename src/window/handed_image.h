// A disc image that a second start from the same folder hands to the
// launcher window (the player dropped it on Lornvale.exe while the window
// waited): WM_COPYDATA with the payload of claim/image_payload.h.
#pragma once
#include <windows.h>

// What a hand-over proves is little: the sender id in the payload is
// whatever the sender wrote, and any program of the player may run
// Lornvale.exe --iso from the folder anyway. The one boundary is Windows'
// own: the window's message filter stays closed, so a launcher run as
// administrator takes an image only from a start as elevated as itself.
//
// The image of a hand-over into out (cap characters). Returns 1 when the
// payload holds (claim/image_payload.h), names as its sender another live
// process whose program lies in our folder (runs_from_our_folder), and then
// names an existing file, not a folder: a stray message is not taken for a
// second start's, and its path is never touched. Else 0, as Windows' own
// filter would refuse it.
int handed_image(const COPYDATASTRUCT* copy, wchar_t* out, size_t cap);

// What the hand-over asks of the sender and of the path: the in-process
// tests see the order and stand in for a second start.
struct handed_image_seams {
    int (*from_our_folder)(DWORD process_id);
    DWORD(WINAPI* attributes)(LPCWSTR path);
};
extern handed_image_seams handed_seams;
