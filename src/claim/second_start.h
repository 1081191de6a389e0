// A second start from a folder that a live launcher holds
// (claim/folder_claim.h): it changes nothing there. It never opens the log as
// its own: its lines go in with one write (log_lines_aside).
#pragma once
#include "claim/folder_lock_record.h"
#include <windows.h>

// Hands over to the launcher that holder names, a live launcher of this
// folder: its window comes to the front when it has one (not with --batch),
// and takes our disc image when we were given one and it waits for one;
// without a window, unless --batch, the player is told. A launcher run as
// administrator never gets the image from a start that is not (Windows keeps
// the message from its window): the player is told to choose it there.
// Returns the exit status: exit_ok when the window took the image, else
// exit_failure.
DWORD hand_over_to(const lock_record* holder);

// For a folder whose lock is held though its record leads to no launcher
// of this folder (the holder could not write it, runs under another account
// or on another PC, or the record is stale), or held by a launcher whose
// lock file's name went: the folder is taken all the same. Logs why
// ("another launcher runs from this folder: <why>; ..."), tells
// the player unless --batch, hands nothing over; returns exit_failure.
DWORD refuse_second_start(const wchar_t* why);

// How the image is sent: the in-process tests put Windows' refusal of a
// message to a more elevated window in, which Wine never gives.
struct second_start_seams {
    LRESULT(WINAPI* send)(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR);
};
extern second_start_seams hand_over_seams;
