#include "core/single_instance.h"
#include "core/exit_status.h"
#include "core/folder_lock_record.h"
#include "core/image_payload.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/release_paths.h"
#include <wchar.h>

enum {
    lock_read_bytes = 64,      // more than a record, so a longer file shows as one
    record_tries = 5,          // the owner writes its record right after creating the file
    record_retry_ms = 20,
    image_send_ms = 10000,     // a launcher that does not take it within this never will
    program_path_chars = 32768,
};

static HANDLE held_lock;   // ours for the rest of our life; never inheritable

static void write_own_record(HWND window)
{
    lock_record record = {GetCurrentProcessId(), (uint64_t)(intptr_t)window};
    unsigned char bytes[lock_record_bytes];
    write_lock_record(&record, bytes);
    OVERLAPPED at_start = {};
    DWORD written = 0;
    WriteFile(held_lock, bytes, sizeof bytes, &written, &at_start);
}

// The record in the lock file at path, checked whole; reader_id as
// read_lock_record takes it.
static int read_lock_file(const wchar_t* path, DWORD reader_id, lock_record* out)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    unsigned char bytes[lock_read_bytes];
    DWORD n = 0;
    OVERLAPPED at_start = {};
    int valid = ReadFile(file, bytes, sizeof bytes, &n, &at_start) && read_lock_record(bytes, n, reader_id, out);
    CloseHandle(file);
    return valid;
}

// Whether some process holds the file at path open to write: a reader that
// shares no writing cannot open it then.
static int is_held(const wchar_t* path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return 0;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

// The launcher window of the process that owns the folder, when it has one.
static HWND owner_window(const lock_record* record)
{
    HWND window = (HWND)(intptr_t)(int64_t)record->window;
    if (!window || !IsWindow(window))
        return nullptr;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner == record->process_id ? window : nullptr;
}

// Offers our disc image to the owner's window, by its full path: the
// owner's current folder is not ours. Returns 1 when the window took it.
static int send_image(HWND window)
{
    static wchar_t full[program_path_chars];
    static unsigned char payload[image_payload_header_bytes + (image_payload_max_chars + 1) * 2];
    DWORD n = GetFullPathNameW(launcher_state.iso_path, program_path_chars, full, nullptr);
    if (n == 0 || n >= program_path_chars)
        return 0;
    size_t size = make_image_payload(payload, sizeof payload, GetCurrentProcessId(), full);
    if (size == 0)
        return 0;
    COPYDATASTRUCT copy = {image_payload_tag, (DWORD)size, payload};
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, WM_COPYDATA, 0, (LPARAM)&copy, SMTO_ABORTIFHUNG, image_send_ms, &answer)
           && answer == TRUE;
}

// Whether the lock file beside the program of process_id is held and names
// holder_id: for the holder itself, proof that the record is not a dead
// launcher's; for a second start, that its program lies in the holder's
// folder (every path to that folder meets the same file).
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
    lock_record record;
    return read_lock_file(lock, 0, &record) && record.process_id == holder_id && is_held(lock);
}

static DWORD hand_over(const wchar_t* lock)
{
    lock_record record = {};
    int known = read_lock_file(lock, GetCurrentProcessId(), &record);
    for (int i = 1; !known && i < record_tries; ++i) {
        Sleep(record_retry_ms);
        known = read_lock_file(lock, GetCurrentProcessId(), &record);
    }
    // The process named must be the holder, not one that a dead launcher's
    // record names: its window shows it, else the lock beside its program.
    HWND window = known ? owner_window(&record) : nullptr;
    DWORD owner = window || (known && holder_beside(record.process_id, record.process_id)) ? record.process_id : 0;
    // Without --batch only: a run without a window takes no focus either.
    if (launcher_state.batch)
        window = nullptr;
    int taken = window && launcher_state.iso_path[0] && send_image(window);

    static const wchar_t already[] = L"Lornvale Dizido is already running from this folder.";
    wchar_t line[160], message_line[96];
    const wchar_t* lines[2] = {line, message_line};
    format_text(line, 160, L"another launcher runs from this folder (process %lu)%ls", owner,
                taken    ? L"; it took the disc image, and its window was brought to the front"
                : window ? L"; its window was brought to the front"
                         : L"");
    format_text(message_line, 96, L"message: %ls", already);
    log_lines_aside(lines, window ? 1 : 2);
    if (window) {
        if (IsIconic(window))
            ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
    } else {
        show_message(already, MB_ICONINFORMATION);
    }
    return taken ? exit_ok : exit_failure;
}

int claim_release_folder(DWORD* status, DWORD* error)
{
    *error = 0;
    wchar_t lock[path_chars];
    if (!form_path(lock, rel::lock_file)) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return 1;
    }
    // Created anew (an old record never counts) and held with reading
    // shared only: no one else can write, replace or delete it meanwhile.
    HANDLE file = CreateFileW(lock, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        held_lock = file;
        write_own_record(nullptr);
        return 1;
    }
    DWORD failure = GetLastError();
    // A file we may not write (one that an administrator's launcher made,
    // say) is still held when no reader can keep others from writing.
    if (failure == ERROR_SHARING_VIOLATION || (failure == ERROR_ACCESS_DENIED && is_held(lock))) {
        *status = hand_over(lock);
        return 0;
    }
    *error = failure;
    return 1;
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
