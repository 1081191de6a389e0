// One launcher per release folder: a second start from the same folder
// (one double-click too many) hands over to the launcher already running
// there (claim/second_start.h) instead of building or starting the game a
// second time. The rule is tied to the folder itself: the launcher that owns
// it holds an exclusive byte-range lock in the folder's lock file for its
// whole life, and keeps its record (claim/folder_lock_record.h) at the start
// of the file, outside the locked range, where anyone may read it.
//
// The locked byte is the proof: no other program has a reason to lock it,
// so a start that finds it locked never runs beside it, whatever the record
// says. The record only leads a second start to the holder's window.
//
// The file is opened with reading and writing shared, never deletion: while
// a launcher holds it, nobody can open it to delete or rename it (a sync
// client that replaces it, a cleaner, Explorer's Delete fail or try again),
// so the name stays with the lock. Should it go all the same (a file system
// that keeps no sharing rules), or the file not be had at all (a folder at
// its name, another program's handle that shares nothing), the folder's
// guard, a named mutex after the folder's identity, still keeps later starts
// of this session out. A backup or sync client that copies it or
// a player's tool that reads it never keeps a launcher from taking the lock.
// The name is opened as it is, never followed: a hard link to another file
// or a reparse point there is not ours, and is never written.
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
    int locked;          // the lock is ours (our record may still be kept out)
    DWORD guard_error;   // the folder's guard is a stranger's: what Windows said; 0 when it is ours
};

// Claims install_dir for this launcher, before anything else is written
// into the folder. Returns 1 when this launcher now holds the lock, or when
// launcher.lock could not be opened, identified or locked at all within
// claim_patience_ms (a folder at its name, another program's handle, a link
// that cannot be removed) and this launcher holds the folder's guard (or a
// stranger's object took its name): *failure then says what the file did not
// allow, for the log once it is open; what is null when the lock is ours
// with our record in the file. (A reader that shares reading alone leaves us
// the lock but keeps our record out; it goes in as soon as it can.) Returns
// 0 when another launcher holds the lock or the guard, with the exit status
// in *status: after handing over to it when its record leads to a launcher
// of this folder (claim/second_start.h), else after telling the player that
// the folder is taken.
int claim_release_folder(DWORD* status, folder_claim_failure* failure);

// Makes the launcher window known to later starts from this folder; null
// when it goes.
void publish_launcher_window(HWND window);

// Tells whether process_id is another live process whose program lies in
// the folder that this launcher holds: the lock file beside its program is
// the very file we hold, locked and naming us. A second start from the same
// folder is one. It tells where a process runs from, not who sent a message
// naming it.
int runs_from_our_folder(DWORD process_id);

// How the claim opens the lock file, learns what it is, looks at the holder
// and makes the folder's guard: the in-process tests put Windows' documented
// rules in where Wine's differ (hidden files, reparse points, another
// account's process, 128-bit file ids, a failed query).
struct folder_claim_seams {
    HANDLE(WINAPI* open)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    BOOL(WINAPI* query)(HANDLE, LPBY_HANDLE_FILE_INFORMATION);
    BOOL(WINAPI* query_ex)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);   // FileIdInfo
    HANDLE(WINAPI* open_process)(DWORD, BOOL, DWORD);
    HANDLE(WINAPI* create_guard)(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR);
};
extern folder_claim_seams claim_seams;

// Lets go of the folder, as the end of the process would: for the
// in-process tests, which claim one folder after another.
void let_go_of_folder();

enum {
    claim_patience_ms = 2000,   // measured: another program's handle, a holder not yet known
    claim_retry_ms = 50,
    record_retry_ms = 250,      // a record kept out by a reader goes in this soon after it lets go
};
