#include "core/folder_claim.h"
#include "core/folder_lock_record.h"
#include "core/launcher_state.h"
#include "core/release_paths.h"
#include "core/second_start.h"
#include <wchar.h>

enum {
    lock_read_bytes = 64,   // more than a record, so a longer file shows as one
    program_path_chars = 32768,
    all_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
};

// The locked range: one byte far beyond the record, so that the record stays
// readable while the lock is held (Windows keeps other handles from reading
// a locked range), yet within what any file system can lock.
static const DWORD locked_byte_at = 0x7FFFFFFF;

folder_claim_seams claim_seams = {CreateFileW};

static HANDLE held_lock;   // ours for the rest of our life; never inheritable
static int held_writable;  // held_lock may write: else the record goes in through a handle of its own
static wchar_t held_path[path_chars];

static HANDLE open_lock_file(const wchar_t* path, DWORD access, DWORD disposition)
{
    return claim_seams.open(path, access, all_sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A read-only leftover (a copy tool or the player marked it) is made
// writable again; its other attributes stay. Returns 1 when it was one.
static int clear_read_only(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return 0;
    attributes &= ~(DWORD)FILE_ATTRIBUTE_READONLY;
    return SetFileAttributesW(path, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

// Takes the lock for this handle. A lock goes with the handle: closing it
// lets the lock go, so every handle that took one by mistake is closed
// right away.
static int lock_range(HANDLE file)
{
    OVERLAPPED at = {};
    at.Offset = locked_byte_at;
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

// Writes our record at the start of the held file and cuts off whatever a
// longer file held after it. Returns 0 with the Windows error set when it
// could not: another program holds the file without write sharing, say.
static int write_own_record(HWND window)
{
    HANDLE file = held_lock;
    if (!held_writable) {
        file = open_lock_file(held_path, GENERIC_WRITE, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED && clear_read_only(held_path))
            file = open_lock_file(held_path, GENERIC_WRITE, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE)
            return 0;
    }
    lock_record record = {GetCurrentProcessId(), (uint64_t)(intptr_t)window};
    unsigned char bytes[lock_record_bytes];
    write_lock_record(&record, bytes);
    OVERLAPPED at_start = {};
    DWORD written = 0;
    LARGE_INTEGER end = {};
    end.QuadPart = lock_record_bytes;
    int done = WriteFile(file, bytes, sizeof bytes, &written, &at_start) && written == sizeof bytes
               && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    DWORD error = done ? 0 : GetLastError();
    if (file != held_lock)
        CloseHandle(file);
    if (!done)
        SetLastError(error ? error : ERROR_WRITE_FAULT);   // a short write sets none
    return done;
}

// The record in an open lock file, checked whole; reader_id as
// read_lock_record takes it.
static int read_record(HANDLE file, DWORD reader_id, lock_record* out)
{
    unsigned char bytes[lock_read_bytes];
    DWORD n = 0;
    OVERLAPPED at_start = {};
    return ReadFile(file, bytes, sizeof bytes, &n, &at_start) && read_lock_record(bytes, n, reader_id, out);
}

// Whether another handle holds the lock of an open lock file. Tells it by
// trying the lock: the caller closes the file right after.
static int is_locked(HANDLE file)
{
    return !lock_range(file) && GetLastError() == ERROR_LOCK_VIOLATION;
}

// Whether the lock file beside the program of process_id, a live process,
// is locked and names holder_id: for the holder itself, proof that a record
// is not a dead launcher's; for a second start, that its program lies in the
// holder's folder (every path to that folder meets the same lock).
static int holder_beside(DWORD process_id, DWORD holder_id)
{
    if (process_id == 0)
        return 0;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (!process)
        return 0;
    static wchar_t lock[program_path_chars];
    DWORD n = program_path_chars, exit_code = 0;
    // A process that has ended lives on as long as someone holds a handle to it.
    int named = GetExitCodeProcess(process, &exit_code) && exit_code == STILL_ACTIVE
                && QueryFullProcessImageNameW(process, 0, lock, &n);
    CloseHandle(process);
    wchar_t* name = named ? wcsrchr(lock, L'\\') : nullptr;
    if (!name)
        return 0;
    name[1] = L'\0';
    if (wcslen(lock) + wcslen(rel::lock_file) >= program_path_chars)
        return 0;
    wcscat(lock, rel::lock_file);
    HANDLE file = CreateFileW(lock, GENERIC_READ, all_sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    lock_record record;
    int held = read_record(file, 0, &record) && record.process_id == holder_id && is_locked(file);
    CloseHandle(file);
    return held;
}

static int file_exists(const wchar_t* path)
{
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        return 1;
    DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

enum claim_outcome { claim_held, claim_handed_over, claim_failed };

// One try at the claim. On claim_held, *failure is set when our record
// could not be written; on claim_handed_over, *holder is the live launcher of
// this folder that holds it; on claim_failed, *failure says why.
static claim_outcome try_claim(const wchar_t* path, lock_record* holder, folder_claim_failure* failure)
{
    *failure = {};
    HANDLE file = open_lock_file(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED && clear_read_only(path))
        file = open_lock_file(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    int writable = file != INVALID_HANDLE_VALUE;
    // A reader that shares reading alone (a backup or sync client copying
    // the file) keeps us from writing, not from taking the lock.
    DWORD open_error = writable ? 0 : GetLastError();
    if (!writable)
        file = open_lock_file(path, GENERIC_READ, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) {
        *failure = {"cannot be opened", open_error};
        return claim_failed;
    }
    if (lock_range(file)) {
        held_lock = file;
        held_writable = writable;
        // The lock is ours, record or not; the window's record tries again.
        if (!write_own_record(nullptr))
            *failure = {"is ours, but our record cannot be written in it", GetLastError()};
        return claim_held;
    }
    DWORD lock_error = GetLastError();
    int live = lock_error == ERROR_LOCK_VIOLATION && read_record(file, GetCurrentProcessId(), holder)
               && holder_beside(holder->process_id, holder->process_id);
    CloseHandle(file);
    if (live)
        return claim_handed_over;
    *failure = {lock_error == ERROR_LOCK_VIOLATION ? "is locked, but names no live launcher" : "cannot be locked",
                lock_error};
    return claim_failed;
}

int claim_release_folder(DWORD* status, folder_claim_failure* failure)
{
    *failure = {};
    wchar_t* path = held_path;
    if (!form_path(path, rel::lock_file)) {
        *failure = {"cannot be opened", ERROR_FILENAME_EXCED_RANGE};
        return 1;
    }
    // Another program's handle on the file (a reader that shares nothing, a
    // scanner) or a launcher that has locked the file but not yet written
    // its record: tried again until the patience runs out.
    for (DWORD waited = 0;; waited += claim_retry_ms) {
        lock_record holder = {};
        claim_outcome outcome = try_claim(path, &holder, failure);
        if (outcome == claim_held)
            return 1;
        if (outcome == claim_handed_over) {
            *failure = {};
            *status = hand_over_to(&holder);
            return 0;
        }
        // A folder where the file cannot even be made: nothing to wait for.
        if (waited >= claim_patience_ms || !file_exists(path))
            return 1;
        Sleep(claim_retry_ms);
    }
}

void publish_launcher_window(HWND window)
{
    if (held_lock)
        write_own_record(window);
}

int runs_from_our_folder(DWORD process_id)
{
    return held_lock && process_id != GetCurrentProcessId() && holder_beside(process_id, GetCurrentProcessId());
}

void let_go_of_folder()
{
    if (held_lock)
        CloseHandle(held_lock);
    held_lock = nullptr;
    held_writable = 0;
}
