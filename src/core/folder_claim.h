// One launcher per release folder: a second start from the same folder
// (one double-click too many) hands over to the launcher already running
// there (core/second_start.h) instead of building or starting the game a
// second time. The rule is tied to the folder itself: the launcher that owns
// it holds an exclusive byte-range lock in the folder's lock file for its
// whole life, and keeps its record (core/folder_lock_record.h) at the start
// of the file, outside the locked range, where anyone may read it.
//
// The file is opened with reading, writing and deletion shared, so a backup
// or sync client that copies it, a scanner or a player's tool never keeps a
// launcher from opening it, and the lock is one that only a launcher takes.
// Any path to the folder (another drive letter, a share, a junction) meets
// the same lock; a killed launcher's lock goes with its handle, so a file
// left behind blocks nothing, whatever its attributes or contents.
#pragma once
#include <windows.h>

// Why a claim did not come about (claim_release_folder): the step that
// failed, for the log, and the Windows error it gave.
struct folder_claim_failure {
    const char* what;   // what launcher.lock did not allow; null when the folder is ours
    DWORD error;
};

// Claims install_dir for this launcher, before anything else is written
// into the folder. Returns 1 when this launcher now holds the lock, or when
// it could not take it within claim_patience_ms. *failure then says what
// launcher.lock did not allow, for the log once it is open: what is null
// when the lock is ours with our record in the file. (A reader that shares
// reading alone leaves us the lock, but no record for later starts to see
// until it lets go: the window's record tries again.) The player is never
// refused for another program's handle on the file. Else returns 0 after
// handing over to the live launcher that holds it (core/second_start.h),
// with the exit status in *status.
int claim_release_folder(DWORD* status, folder_claim_failure* failure);

// Makes the launcher window known to later starts from this folder; null
// when it goes.
void publish_launcher_window(HWND window);

// Tells whether process_id is another live process whose program lies in
// the folder that this launcher holds: the lock file beside its program is
// locked and names us. A second start from the same folder is one. It tells
// where a process runs from, not who sent a message naming it.
int runs_from_our_folder(DWORD process_id);

// How the claim opens the lock file: the in-process tests put Windows'
// documented CreateFileW rules in where Wine's differ.
struct folder_claim_seams {
    HANDLE(WINAPI* open)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
};
extern folder_claim_seams claim_seams;

// Lets go of the folder, as the end of the process would: for the
// in-process tests, which claim one folder after another.
void let_go_of_folder();

enum {
    claim_patience_ms = 2000,   // another program's handle on the file: tried again this long
    claim_retry_ms = 50,
};
