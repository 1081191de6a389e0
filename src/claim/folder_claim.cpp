#include "claim/folder_claim.h"
#include "claim/folder_lock_record.h"
#include "core/launcher_state.h"
#include "core/release_paths.h"
#include "claim/second_start.h"
#include "core/log.h"
#include "core/private_object.h"
#include <wchar.h>

enum {
    lock_read_bytes = 64,   // more than a record, so a longer file shows as one
    program_path_chars = 32768,
    // Never FILE_SHARE_DELETE: a file open without it cannot be opened for
    // deletion or renaming by anyone, so its name cannot go while we hold it.
    lock_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE,
    why_chars = 200,
};

// The locked range: one byte far beyond the record, so that the record stays
// readable while the lock is held (Windows keeps other handles from reading
// a locked range), yet within what any file system can lock.
static const DWORD locked_byte_at = 0x7FFFFFFF;

folder_claim_seams claim_seams = {CreateFileW, GetFileInformationByHandle, GetFileInformationByHandleEx,
                                  OpenProcess, CreateMutexW};

// Which file a handle is open on, whatever the path that led to it: the
// 128-bit file id with its volume's serial number, which every file system
// that has one keeps unique; else (a file system without, such as FAT) the
// 64-bit index, which ReFS (Dev Drives) does not keep unique.
struct file_identity {
    int wide;   // the 128-bit id; else the 64-bit index in id_low
    ULONGLONG volume, id_high, id_low;
};

static HANDLE held_lock;   // ours for the rest of our life; never inheritable
static HANDLE held_guard;   // the folder's guard in this session (take_folder_guard), for our whole life
static int held_writable;  // held_lock may write: else the record goes in through a handle of its own
static file_identity held_identity;
static wchar_t held_path[path_chars];

// The record is written from the main thread and, while a reader keeps it
// out, from the retry timer; both under record_lock.
static SRWLOCK record_lock = SRWLOCK_INIT;
static HWND published_window;
static int record_written;
static HANDLE record_timer;

static folder_claim_failure failed_with(const char* what, DWORD error)
{
    return {what, error, 0, 0};
}

static HANDLE open_lock_file(const wchar_t* path, DWORD access, DWORD disposition)
{
    // The name itself: a reparse point there is opened, not followed.
    return claim_seams.open(path, access, lock_sharing, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

static int same_file(const file_identity& a, const file_identity& b)
{
    return a.wide == b.wide && a.volume == b.volume && a.id_high == b.id_high && a.id_low == b.id_low;
}

// The identity of an open file or folder, and what BY_HANDLE_FILE_INFORMATION
// says of it. Returns 0 with the Windows error set when neither query answers.
static int identify(HANDLE file, file_identity* identity, BY_HANDLE_FILE_INFORMATION* info)
{
    if (!claim_seams.query(file, info))
        return 0;
    FILE_ID_INFO id;
    if (claim_seams.query_ex(file, FileIdInfo, &id, sizeof id)) {
        ULONGLONG high = 0, low = 0;
        for (int i = 0; i < 8; ++i) {
            low |= (ULONGLONG)id.FileId.Identifier[i] << (8 * i);
            high |= (ULONGLONG)id.FileId.Identifier[8 + i] << (8 * i);
        }
        *identity = {1, id.VolumeSerialNumber, high, low};
    } else {
        *identity = {0, info->dwVolumeSerialNumber, 0, (ULONGLONG)info->nFileIndexHigh << 32 | info->nFileIndexLow};
    }
    return 1;
}

enum file_kind {
    file_unknown,   // what it is cannot be asked: the Windows error is set
    file_plain,
    file_linked,    // another name of a file, a reparse point or a folder
};

// Whether an open lock file is a plain file of one name, and which file it
// is. A hard link (more than one name) or a reparse point leads to a file
// that may be anything of anyone's: never ours to write or cut.
static file_kind kind_of_file(HANDLE file, file_identity* identity, DWORD* attributes)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!identify(file, identity, &info))
        return file_unknown;
    if (attributes)
        *attributes = info.dwFileAttributes;
    return info.nNumberOfLinks == 1
                   && !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
               ? file_plain
               : file_linked;
}

static int is_plain_file(HANDLE file, file_identity* identity, DWORD* attributes)
{
    return kind_of_file(file, identity, attributes) == file_plain;
}

// A read-only leftover (a copy tool or the player marked it) is made
// writable again; its other attributes stay. Only a plain file is touched,
// through the handle that was checked. Returns 1 when it was one.
static int clear_read_only(const wchar_t* path)
{
    HANDLE file = open_lock_file(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    file_identity identity;
    DWORD attributes = 0;
    int cleared = is_plain_file(file, &identity, &attributes) && (attributes & FILE_ATTRIBUTE_READONLY);
    if (cleared) {
        FILE_BASIC_INFO basic = {};   // times of 0 stay as they are
        basic.FileAttributes = attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY;
        if (!basic.FileAttributes)
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        cleared = SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    }
    CloseHandle(file);
    return cleared;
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
// Under record_lock.
static int write_own_record(HWND window)
{
    HANDLE file = held_lock;
    if (!held_writable) {
        file = open_lock_file(held_path, GENERIC_WRITE, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED && clear_read_only(held_path))
            file = open_lock_file(held_path, GENERIC_WRITE, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE)
            return 0;
        // Only the file we hold, should the name lead elsewhere by now.
        file_identity identity;
        if (!is_plain_file(file, &identity, nullptr) || !same_file(identity, held_identity)) {
            CloseHandle(file);
            SetLastError(ERROR_FILE_INVALID);
            return 0;
        }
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

// A record that a reader kept out goes in once it lets go, so that later
// starts are led to us: tried every record_retry_ms until it is in.
static void CALLBACK retry_record(void*, BOOLEAN)
{
    AcquireSRWLockExclusive(&record_lock);
    if (held_lock && !record_written)
        record_written = write_own_record(published_window);
    if (record_written && record_timer) {
        DeleteTimerQueueTimer(nullptr, record_timer, nullptr);   // returns at once; allowed in the callback
        record_timer = nullptr;
    }
    ReleaseSRWLockExclusive(&record_lock);
}

// Writes the record for window, or has it tried again later. Under record_lock.
static int publish_record(HWND window)
{
    published_window = window;
    record_written = write_own_record(window);
    DWORD error = GetLastError();
    if (!record_written && !record_timer
        && !CreateTimerQueueTimer(&record_timer, nullptr, retry_record, nullptr, record_retry_ms, record_retry_ms,
                                  WT_EXECUTEDEFAULT))
        record_timer = nullptr;
    SetLastError(error);
    return record_written;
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

// The folder's guard: a named mutex after the folder's identity, in this
// session, taken whatever becomes of the lock file. While the file holds, it
// keeps out a launcher of this folder whose lock file's name went all the
// same (a file system that keeps no sharing rules); when the file cannot be
// opened or locked at all (a folder at its name, another program's handle
// that shares nothing), it alone keeps later starts out.
//
// Any program of the session may make an object of that name first. Ours
// carries the launcher's user as its owner and grants that user alone: an
// object of that name that another owner made, or that we may not open, is
// a stranger's. It never refuses the player (the lock file still holds
// when it can), and the log says that the guard is missing. A program of
// the player's own account could pass for a launcher, as it could lock the
// file's byte: it may stop anything of the player's anyway.
enum guard_finding {
    guard_ours,
    guard_held,       // a launcher of this player holds the folder
    guard_stranger,   // another owner's object, or one we may not open: no guard
};

// The guard's name: the folder's identity, or, when the folder tells none,
// its path (plain ASCII, by the folder check), folded to upper case.
static void form_guard_name(wchar_t* name, size_t cap)
{
    HANDLE folder = claim_seams.open(launcher_state.install_dir, FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    file_identity identity = {};
    BY_HANDLE_FILE_INFORMATION info;
    int known = folder != INVALID_HANDLE_VALUE && identify(folder, &identity, &info);
    if (folder != INVALID_HANDLE_VALUE)
        CloseHandle(folder);
    if (known && identity.wide) {
        format_text(name, cap, L"Local\\Lornvale-folder-%016llx-%016llx%016llx", identity.volume, identity.id_high,
                    identity.id_low);
        return;
    }
    if (known) {
        format_text(name, cap, L"Local\\Lornvale-folder-%08lx-%016llx", (unsigned long)identity.volume,
                    identity.id_low);
        return;
    }
    ULONGLONG hash = 14695981039346656037ull;   // FNV-1a
    for (const wchar_t* c = launcher_state.install_dir; *c; ++c) {
        hash ^= (ULONGLONG)(*c >= L'a' && *c <= L'z' ? *c - (L'a' - L'A') : *c);
        hash *= 1099511628211ull;
    }
    format_text(name, cap, L"Local\\Lornvale-folder-path-%016llx", hash);
}

// Whether an object of the guard's name is owned by the user of our token,
// as every launcher's guard is.
static int owned_by_us(HANDLE object, PSID user)
{
    alignas(8) BYTE descriptor[256];
    DWORD needed = 0;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    return GetKernelObjectSecurity(object, OWNER_SECURITY_INFORMATION, descriptor, sizeof descriptor, &needed)
           && GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) && owner && EqualSid(owner, user);
}

// Takes the folder's guard, or tells who has it. On guard_stranger, *error
// is what Windows said (ERROR_ALREADY_EXISTS for another owner's object).
static guard_finding take_folder_guard(DWORD* error)
{
    *error = 0;
    if (held_guard)
        return guard_ours;
    wchar_t name[96];
    form_guard_name(name, 96);
    static user_only_security security;
    if (!make_user_only_security(&security)) {
        *error = GetLastError();
        return guard_stranger;
    }
    PSID user = ((TOKEN_USER*)security.user)->User.Sid;
    SetSecurityDescriptorOwner(&security.descriptor, user, FALSE);
    HANDLE guard = claim_seams.create_guard(&security.attributes, FALSE, name);
    DWORD created = GetLastError();
    if (!guard) {
        // ERROR_ACCESS_DENIED: an object that grants us nothing;
        // ERROR_INVALID_HANDLE: an object of that name but another kind.
        *error = created;
        return guard_stranger;
    }
    if (created != ERROR_ALREADY_EXISTS) {
        held_guard = guard;
        return guard_ours;
    }
    int ours = owned_by_us(guard, user);
    CloseHandle(guard);
    if (ours)
        return guard_held;
    *error = ERROR_ALREADY_EXISTS;
    return guard_stranger;
}

// What a record's process is to a lock file (ours).
enum holder_finding {
    holder_of_this_folder,   // a live process whose lock file is this one, locked, naming it
    holder_gone,             // no record, or its process has ended
    holder_unseen,           // its process cannot be opened: another account's, another PC's
    holder_elsewhere,        // a live process, but not a launcher that holds this file
    holder_behind_link,      // the locked name is a link: no record of it leads anywhere
    holder_unidentified,     // the locked file tells not what it is
    holder_name_gone,        // the file was free, but a launcher holds the folder's guard
};

// Looks at process_id, a record's process: whether the lock file beside its
// program is the file ours (by volume and file id, whatever path led to
// it), locked and naming holder_id. For a second start, proof that the
// holder is a launcher of this folder; for the holder, that a second start's
// program lies in its folder (every path to that folder meets the same
// file).
static holder_finding find_holder(DWORD process_id, DWORD holder_id, const file_identity& ours, DWORD* error)
{
    *error = 0;
    if (process_id == 0)
        return holder_gone;
    HANDLE process = claim_seams.open_process(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (!process) {
        *error = GetLastError();
        return *error == ERROR_INVALID_PARAMETER ? holder_gone : holder_unseen;   // no such process: gone
    }
    static wchar_t lock[program_path_chars];
    DWORD n = program_path_chars, exit_code = 0;
    // A process that has ended lives on as long as someone holds a handle to it.
    int alive = GetExitCodeProcess(process, &exit_code) && exit_code == STILL_ACTIVE;
    int named = alive && QueryFullProcessImageNameW(process, 0, lock, &n);
    if (alive && !named)
        *error = GetLastError();
    CloseHandle(process);
    if (!alive)
        return holder_gone;
    wchar_t* name = named ? wcsrchr(lock, L'\\') : nullptr;
    if (!name)
        return holder_unseen;
    name[1] = L'\0';
    if (wcslen(lock) + wcslen(rel::lock_file) >= program_path_chars)
        return holder_elsewhere;
    wcscat(lock, rel::lock_file);
    HANDLE file = open_lock_file(lock, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return holder_elsewhere;
    file_identity theirs;
    lock_record record;
    int held = is_plain_file(file, &theirs, nullptr) && same_file(theirs, ours) && read_record(file, 0, &record)
               && record.process_id == holder_id && is_locked(file);
    CloseHandle(file);
    return held ? holder_of_this_folder : holder_elsewhere;
}

static int file_exists(const wchar_t* path)
{
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        return 1;
    DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

enum claim_outcome {
    claim_held,          // the lock is ours
    claim_handed_over,   // locked by a live launcher of this folder: *holder
    claim_taken,         // locked, by a launcher we cannot reach: *finding says why
    claim_again,         // a link at the name was removed: try again at once
    claim_failed,        // not opened or locked: *failure says why
};

// One try at the claim. On claim_held, *failure is set when our record
// could not be written, and *guard_failure when the folder's guard is a
// stranger's (what Windows said of it).
static claim_outcome try_claim(const wchar_t* path, lock_record* holder, holder_finding* finding,
                               DWORD* finding_error, folder_claim_failure* failure, DWORD* guard_failure)
{
    *failure = {};
    *guard_failure = 0;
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
        *failure = failed_with("cannot be opened", open_error);
        return claim_failed;
    }
    file_identity identity = {};
    file_kind kind = kind_of_file(file, &identity, nullptr);
    DWORD kind_error = kind == file_unknown ? GetLastError() : 0;
    if (lock_range(file)) {
        if (kind == file_unknown) {
            // Nothing tells whether it is ours to write: let go of it.
            CloseHandle(file);
            *failure = failed_with("cannot be identified", kind_error);
            return claim_failed;
        }
        if (kind == file_linked) {
            // Another file's name, or a reparse point: never written. The
            // name alone goes (deleting a link or reparse point leaves what
            // it leads to as it is), and a fresh file of ours takes its place.
            CloseHandle(file);
            if (DeleteFileW(path))
                return claim_again;
            *failure = failed_with("is a link to another file and cannot be removed", GetLastError());
            return claim_failed;
        }
        DWORD guard_error = 0;
        guard_finding guard = take_folder_guard(&guard_error);
        if (guard == guard_held) {
            CloseHandle(file);
            *finding = holder_name_gone;
            return claim_taken;
        }
        AcquireSRWLockExclusive(&record_lock);
        held_lock = file;
        held_writable = writable;
        held_identity = identity;
        // The lock is ours, record or not; the record goes in when it can.
        if (!publish_record(nullptr))
            *failure = failed_with("is ours, but our record cannot be written in it", GetLastError());
        ReleaseSRWLockExclusive(&record_lock);
        if (guard == guard_stranger)
            *guard_failure = guard_error;
        return claim_held;
    }
    DWORD lock_error = GetLastError();
    if (lock_error != ERROR_LOCK_VIOLATION) {
        CloseHandle(file);
        *failure = failed_with("cannot be locked", lock_error);
        return claim_failed;
    }
    // Locked: a launcher holds this folder. Its record tells which.
    *finding_error = kind_error;
    *finding = kind == file_unknown                                 ? holder_unidentified
               : kind == file_linked                                ? holder_behind_link
               : !read_record(file, GetCurrentProcessId(), holder) ? holder_gone
                   : find_holder(holder->process_id, holder->process_id, identity, finding_error);
    CloseHandle(file);
    return *finding == holder_of_this_folder ? claim_handed_over : claim_taken;
}

// The log's words for a holder that cannot be reached.
static void describe(holder_finding finding, const lock_record& holder, DWORD error, wchar_t* why)
{
    unsigned long id = holder.process_id;
    switch (finding) {
    case holder_unseen:
        format_text(why, why_chars, L"launcher.lock is locked, but its record names process %lu, which cannot be opened (Windows error %lu)", id,
                    (unsigned long)error);
        break;
    case holder_elsewhere:
        format_text(why, why_chars, L"launcher.lock is locked, but its record names process %lu, which is no launcher of this folder", id);
        break;
    case holder_name_gone:
        format_text(why, why_chars, L"launcher.lock is not locked, but another launcher holds the folder");
        break;
    case holder_unidentified:
        format_text(why, why_chars, L"launcher.lock is locked, but it cannot be identified (Windows error %lu)",
                    (unsigned long)error);
        break;
    case holder_behind_link:
        format_text(why, why_chars, L"launcher.lock is locked, but it is a link to another file");
        break;
    default:
        format_text(why, why_chars, L"launcher.lock is locked, but its record names no live launcher");
        break;
    }
}

// Gives up what a start that does not go on took of the folder: the guard,
// should it have come to us first.
static void let_go_of_guard()
{
    if (held_guard)
        CloseHandle(held_guard);
    held_guard = nullptr;
}

// A start whose lock file did not hold, in a folder whose guard another
// launcher holds.
static DWORD refuse_for_guard(const folder_claim_failure& file_failure)
{
    wchar_t why[why_chars];
    format_text(why, why_chars, L"launcher.lock %hs (Windows error %lu), but another launcher holds the folder",
                file_failure.what, (unsigned long)file_failure.error);
    return refuse_second_start(why);
}

int claim_release_folder(DWORD* status, folder_claim_failure* failure)
{
    *failure = {};
    wchar_t* path = held_path;
    folder_claim_failure file_failure = failed_with("cannot be opened", ERROR_FILENAME_EXCED_RANGE);
    int file_usable = form_path(path, rel::lock_file);
    // Another program's handle on the file (a reader that shares nothing, a
    // scanner), or a launcher that has locked the file but not yet written
    // its record: tried again until the patience runs out.
    ULONGLONG since = GetTickCount64();
    while (file_usable) {
        lock_record holder = {};
        holder_finding finding = holder_gone;
        DWORD finding_error = 0, guard_failure = 0;
        claim_outcome outcome = try_claim(path, &holder, &finding, &finding_error, &file_failure, &guard_failure);
        if (outcome == claim_held) {
            *failure = file_failure;
            failure->locked = 1;
            failure->guard_error = guard_failure;
            return 1;
        }
        if (outcome == claim_handed_over) {
            let_go_of_guard();
            *status = hand_over_to(&holder);
            return 0;
        }
        int patience_over = GetTickCount64() - since >= claim_patience_ms;
        if (outcome == claim_taken && patience_over) {
            let_go_of_guard();
            wchar_t why[why_chars];
            describe(finding, holder, finding_error, why);
            *status = refuse_second_start(why);
            return 0;
        }
        if (outcome == claim_again && patience_over)
            file_failure = failed_with("keeps leading to another file", ERROR_CANT_ACCESS_FILE);
        if (outcome == claim_failed || (outcome == claim_again && patience_over)) {
            // The file does not hold the folder now: the guard does, taken
            // at once so that a start meanwhile finds it held.
            DWORD guard_error = 0;
            guard_finding guard = take_folder_guard(&guard_error);
            if (guard == guard_held) {
                *status = refuse_for_guard(file_failure);
                return 0;
            }
            // A folder where the file cannot even be made: nothing to wait for.
            if (patience_over || !file_exists(path)) {
                *failure = file_failure;
                failure->guard_error = guard == guard_stranger ? guard_error : 0;
                return 1;
            }
        }
        if (outcome != claim_again)
            Sleep(claim_retry_ms);
    }
    DWORD guard_error = 0;
    guard_finding guard = take_folder_guard(&guard_error);
    if (guard == guard_held) {
        *status = refuse_for_guard(file_failure);
        return 0;
    }
    *failure = file_failure;
    failure->guard_error = guard == guard_stranger ? guard_error : 0;
    return 1;
}

void publish_launcher_window(HWND window)
{
    AcquireSRWLockExclusive(&record_lock);
    if (held_lock)
        publish_record(window);
    ReleaseSRWLockExclusive(&record_lock);
}

int runs_from_our_folder(DWORD process_id)
{
    DWORD error = 0;
    return held_lock && process_id != GetCurrentProcessId()
           && find_holder(process_id, GetCurrentProcessId(), held_identity, &error) == holder_of_this_folder;
}

void let_go_of_folder()
{
    AcquireSRWLockExclusive(&record_lock);
    HANDLE timer = record_timer;
    record_timer = nullptr;
    ReleaseSRWLockExclusive(&record_lock);
    if (timer)
        DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);   // waits for a callback under way
    AcquireSRWLockExclusive(&record_lock);
    if (held_lock)
        CloseHandle(held_lock);
    if (held_guard)
        CloseHandle(held_guard);
    held_lock = nullptr;
    held_guard = nullptr;
    held_writable = 0;
    record_written = 0;
    published_window = nullptr;
    ReleaseSRWLockExclusive(&record_lock);
}
