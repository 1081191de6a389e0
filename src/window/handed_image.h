// A disc image that a second start from the same folder hands to the
// launcher window (the player dropped it on Lornvale.exe while the window
// waited): WM_COPYDATA with the payload of core/image_payload.h.
#pragma once
#include <windows.h>

// Lets a second start reach the window. A launcher that runs above the
// player's normal level (as administrator, say) opens its message filter to
// WM_COPYDATA, the one message a hand-over needs; nothing else is opened.
void accept_handed_images(HWND window);

// The image of a hand-over into out (cap characters). Returns 1 when the
// payload holds (core/image_payload.h), names an existing file, not a
// folder, and comes from a launcher from our own folder
// (runs_from_our_folder); else 0, as Windows' own filter would refuse it.
int handed_image(const COPYDATASTRUCT* copy, wchar_t* out, size_t cap);
