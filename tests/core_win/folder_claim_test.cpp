// The folder claim in process, under Wine: whatever another program holds
// launcher.lock with, did to it or left it as, a start never runs beside a
// launcher of the folder, and only a launcher's lock stops it. The lock file
// is opened as Windows documents CreateFileW, where Wine is more lenient;
// reparse points and another account's process come in through the seams.
#include "core/exit_status.h"
#include "claim/folder_claim.h"
#include "claim/folder_lock_record.h"
#include "core/launcher_state.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const wchar_t holder_switch[] = L"LV_CLAIM_HOLDER";

std::wstring own_program()
{
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, &path[0], (DWORD)path.size()));
    return path;
}

std::wstring folder_of(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

void remove_tree(const std::wstring& dir)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName, path = dir + L"\\" + name;
            if (name == L"." || name == L"..")
                continue;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                remove_tree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(dir.c_str());
}

bool wait_for_file(const std::wstring& path, DWORD ms)
{
    for (DWORD waited = 0; waited < ms; waited += 20) {
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(20);
    }
    return false;
}

std::string read_all(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<cannot open: " + std::to_string(GetLastError()) + ">";
    std::string bytes(4096, '\0');
    DWORD n = 0;
    if (!ReadFile(file, &bytes[0], (DWORD)bytes.size(), &n, nullptr))
        n = 0;
    CloseHandle(file);
    bytes.resize(n);
    return bytes;
}

void write_all(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(file, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
    CloseHandle(file);
}

// How many files the claim made where none was (OPEN_ALWAYS).
int lock_files_made;

// Set: the held lock file's name has gone all the same (a file system that
// keeps no sharing rules) and a fresh file lies at it: launcher.lock is
// opened as launcher.lock.fresh.
bool name_gone;

// CreateFileW as Windows documents it: CREATE_ALWAYS or TRUNCATE_EXISTING
// on an existing hidden or system file is refused with access denied unless
// the same attributes are asked for, and so is writing to a read-only file.
// Wine lets the first pass, and the second too for root.
HANDLE WINAPI documented_create_file(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                     DWORD disposition, DWORD flags, HANDLE model)
{
    DWORD attributes = GetFileAttributesW(path);
    DWORD marks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    bool replaced = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    if (exists
        && ((replaced && (attributes & marks & ~flags))
            || ((access & GENERIC_WRITE) && (attributes & FILE_ATTRIBUTE_READONLY)))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    std::wstring fresh = path;
    if (name_gone && fresh.size() > 14 && fresh.compare(fresh.size() - 14, 14, L"\\launcher.lock") == 0)
        path = (fresh += L".fresh").c_str();
    HANDLE file = CreateFileW(path, access, share, security, disposition, flags, model);
    DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE && disposition == OPEN_ALWAYS && error != ERROR_ALREADY_EXISTS)
        ++lock_files_made;
    SetLastError(error);
    return file;
}

// A folder of its own for one case, beside this program.
struct case_folder {
    std::wstring dir;
    explicit case_folder(const std::wstring& name) : dir(folder_of(own_program()) + L"\\claim-" + name)
    {
        remove_tree(dir);
        CreateDirectoryW(dir.c_str(), nullptr);
    }
    ~case_folder() { remove_tree(dir); }
    std::wstring path(const wchar_t* relative) const { return dir + L"\\" + relative; }
};

// A launcher of the folder in another process: this program, copied into
// the folder, runs FolderClaimHolder alone and holds its claim until told.
struct holder_process {
    PROCESS_INFORMATION process = {};
    const case_folder* folder = nullptr;

    bool start(const case_folder& f, const wchar_t* mode = L"1")
    {
        folder = &f;
        std::wstring program = f.path(L"holder.exe");
        if (!CopyFileW(own_program().c_str(), program.c_str(), FALSE))
            return false;
        std::wstring line = L"\"" + program + L"\" --gtest_also_run_disabled_tests --gtest_filter=FolderClaimHolder.*";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        SetEnvironmentVariableW(holder_switch, mode);
        BOOL started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      f.dir.c_str(), &startup, &process);
        SetEnvironmentVariableW(holder_switch, nullptr);
        return started && wait_for_file(f.path(L"held"), 30000);
    }
    void let_go()
    {
        HANDLE told = CreateFileW(folder->path(L"let-go").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        CloseHandle(told);
        end(0);
    }
    void end(bool kill)
    {
        if (!process.hProcess)
            return;
        if (kill)
            TerminateProcess(process.hProcess, 9);
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        process = {};
    }
    ~holder_process() { end(1); }
};

// What another program does to the lock file before a start, and undoes
// after it.
struct holders {
    std::vector<HANDLE> handles;
    holder_process launcher;
    std::unique_ptr<case_folder> elsewhere;   // another release folder
    holder_process other_launcher;            // a launcher of that folder
    std::thread later;
    ~holders()
    {
        if (later.joinable())
            later.join();
        for (HANDLE h : handles)
            CloseHandle(h);
    }
};

HANDLE open_lock(const case_folder& f, DWORD access, DWORD share)
{
    return CreateFileW(f.path(L"launcher.lock").c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

// What a start in the folder came to.
struct claim_run {
    int went_on = 0;
    DWORD status = 77;
    std::string what;
    DWORD error = 0;
    DWORD guard_error = 0;
};

claim_run start_in(const case_folder& f)
{
    wcscpy(launcher_state.install_dir, f.dir.c_str());
    launcher_state.batch = 1;
    claim_run run;
    folder_claim_failure failure = {};
    run.went_on = claim_release_folder(&run.status, &failure);
    run.what = failure.what ? failure.what : "";
    run.error = failure.error;
    run.guard_error = failure.guard_error;
    return run;
}

// Whether the lock file holds our record alone.
bool holds_our_record(const case_folder& f)
{
    std::string bytes = read_all(f.path(L"launcher.lock"));
    lock_record record = {};
    return read_lock_record((const unsigned char*)bytes.data(), bytes.size(), 0, &record)
           && record.process_id == GetCurrentProcessId();
}

// Whether some handle but a new one locks the lock file beyond its record.
bool is_locked_beyond_record(const case_folder& f)
{
    HANDLE other = open_lock(f, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    OVERLAPPED beyond = {};
    beyond.Offset = lock_record_bytes;
    bool locked = other != INVALID_HANDLE_VALUE
                  && !LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, 0, &beyond)
                  && GetLastError() == ERROR_LOCK_VIOLATION;
    if (other != INVALID_HANDLE_VALUE)
        CloseHandle(other);
    return locked;
}

// A file system that answers no identity query: of the lock file alone
// ("no-identity-lock"), or of the folder too ("no-identity").
bool folders_answer;

BOOL WINAPI unanswered_query(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
{
    if (folders_answer && GetFileInformationByHandle(file, info) && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return TRUE;
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL WINAPI unanswered_query_ex(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD)
{
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

void use_identity_rules(const wchar_t* mode)
{
    folders_answer = wcscmp(mode, L"no-identity-lock") == 0;
    if (folders_answer || wcscmp(mode, L"no-identity") == 0) {
        claim_seams.query = unanswered_query;
        claim_seams.query_ex = unanswered_query_ex;
    }
}

}  // namespace

// Run alone in a copy of this program (holder_process): a launcher that
// holds its folder until told to let go. Disabled, so that a run of the
// suite neither runs nor counts it.
TEST(FolderClaimHolder, DISABLED_HoldsItsFolderUntilToldToLetGo)
{
    if (!GetEnvironmentVariableW(holder_switch, nullptr, 0))
        GTEST_SKIP() << "runs only as the holder of a folder claim test";
    std::wstring folder = folder_of(own_program());
    wcscpy(launcher_state.install_dir, folder.c_str());
    launcher_state.batch = 1;
    wchar_t mode[32] = L"";
    GetEnvironmentVariableW(holder_switch, mode, 32);
    use_identity_rules(mode);
    DWORD status = 77;
    folder_claim_failure failure = {};
    ASSERT_EQ(claim_release_folder(&status, &failure), 1);
    if (wcscmp(mode, L"1") == 0) {
        ASSERT_EQ(failure.what, nullptr) << failure.what;
    }
    write_all(folder + L"\\held", failure.what ? failure.what : "");
    wait_for_file(folder + L"\\let-go", 60000);
}

namespace {

// A reparse point, as Windows would report one opened with
// FILE_FLAG_OPEN_REPARSE_POINT: Wine makes none here, so a file that
// begins with this text stands for one.
const char reparse_mark[] = "a reparse point: ";

BOOL WINAPI documented_query(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
{
    if (!GetFileInformationByHandle(file, info))
        return FALSE;
    char head[sizeof reparse_mark - 1] = {};
    DWORD n = 0;
    OVERLAPPED at_start = {};
    if (ReadFile(file, head, sizeof head, &n, &at_start) && n == sizeof head && memcmp(head, reparse_mark, n) == 0)
        info->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return TRUE;
}

// Another account's process (or one on another PC): it cannot be opened.
HANDLE WINAPI process_of_another_account(DWORD access, BOOL inherit, DWORD id)
{
    if (id == GetCurrentProcessId())
        return OpenProcess(access, inherit, id);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

// The record of process_id with no window, as a launcher writes it.
std::string record_of(DWORD process_id)
{
    lock_record record = {process_id, 0};
    std::string bytes(lock_record_bytes, '\0');
    write_lock_record(&record, (unsigned char*)&bytes[0]);
    return bytes;
}

// Locks the launcher's byte of the lock file, as a launcher holds it.
HANDLE lock_as_a_launcher(const case_folder& f)
{
    HANDLE locker = open_lock(f, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    OVERLAPPED beyond = {};
    beyond.Offset = lock_record_bytes;
    if (locker != INVALID_HANDLE_VALUE && !LockFileEx(locker, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, 0, &beyond)) {
        CloseHandle(locker);
        return INVALID_HANDLE_VALUE;
    }
    return locker;
}

const char precious[] = "another file of the player's, longer than a record, never to be cut";

bool wait_until(const std::function<bool()>& done, DWORD ms)
{
    for (ULONGLONG end = GetTickCount64() + ms; !done();) {
        if (GetTickCount64() > end)
            return false;
        Sleep(20);
    }
    return true;
}

}  // namespace

TEST(FolderClaim, OnlyALauncherOfTheFolderKeepsAStartOut)
{
    struct documented_rules {
        folder_claim_seams kept = claim_seams;
        documented_rules()
        {
            claim_seams.open = documented_create_file;
            claim_seams.query = documented_query;
        }
        ~documented_rules()
        {
            claim_seams = kept;
            name_gone = false;
        }
    } rules;
    const char* unwritable = "is ours, but our record cannot be written in it";
    const std::string refused = "another launcher runs from this folder: launcher.lock is locked, but ";
    const std::string name_went = "another launcher runs from this folder: ";
    enum { went_on = 1, handed_over = 2, refused_start = 3 };
    const struct {
        const wchar_t* name;
        std::function<void(const case_folder&, holders&)> hold;
        int outcome;
        const char* what;       // went on: the claim's failure
        DWORD error;
        bool lock_is_ours;
        std::string logged;     // not gone on: the line the start logged ({} for the live launcher's pid)
    } cases[] = {
        {L"reader-sharing-reading",
         [](const case_folder& f, holders& h) {
             // A launcher ran once and ended; then a backup client copies the file.
             ASSERT_TRUE(h.launcher.start(f));
             h.launcher.let_go();
             h.handles.push_back(open_lock(f, GENERIC_READ, FILE_SHARE_READ));
         },
         went_on, unwritable, ERROR_SHARING_VIOLATION, true, ""},
        {L"reader-sharing-nothing",
         [](const case_folder& f, holders& h) {
             write_all(f.path(L"launcher.lock"), "");
             h.handles.push_back(open_lock(f, GENERIC_READ, 0));
         },
         went_on, "cannot be opened", ERROR_SHARING_VIOLATION, false, ""},
        {L"reader-sharing-nothing-for-a-moment",
         [](const case_folder& f, holders& h) {
             write_all(f.path(L"launcher.lock"), "");
             HANDLE reader = open_lock(f, GENERIC_READ, 0);
             h.later = std::thread([reader] {
                 Sleep(300);
                 CloseHandle(reader);
             });
         },
         went_on, nullptr, 0, true, ""},
        {L"hidden-read-only-system-leftover",
         [](const case_folder& f, holders&) {
             write_all(f.path(L"launcher.lock"), "whatever a copy tool or the player left here, longer than a record");
             SetFileAttributesW(f.path(L"launcher.lock").c_str(),
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
         },
         went_on, nullptr, 0, true, ""},
        {L"killed-launcher",
         [](const case_folder& f, holders& h) {
             ASSERT_TRUE(h.launcher.start(f));
             h.launcher.end(1);
         },
         went_on, nullptr, 0, true, ""},
        {L"hard-link-to-another-file",
         [](const case_folder& f, holders&) {
             write_all(f.path(L"precious.txt"), precious);
             ASSERT_TRUE(CreateHardLinkW(f.path(L"launcher.lock").c_str(), f.path(L"precious.txt").c_str(), nullptr));
         },
         went_on, nullptr, 0, true, ""},
        {L"reparse-point",
         [](const case_folder& f, holders&) {
             write_all(f.path(L"launcher.lock"), std::string(reparse_mark) + "C:\\Windows\\win.ini");
         },
         went_on, nullptr, 0, true, ""},
        {L"live-launcher",
         [](const case_folder& f, holders& h) { ASSERT_TRUE(h.launcher.start(f)); },
         handed_over, nullptr, 0, false, ""},
        {L"live-launcher-moved-away",
         [](const case_folder& f, holders& h) {
             // A sync client that replaces the file by a rename: refused.
             ASSERT_TRUE(h.launcher.start(f));
             EXPECT_FALSE(MoveFileExW(f.path(L"launcher.lock").c_str(), f.path(L"moved.lock").c_str(),
                                      MOVEFILE_REPLACE_EXISTING));
             EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
         },
         handed_over, nullptr, 0, false, ""},
        {L"live-launcher-deleted",
         [](const case_folder& f, holders& h) {
             ASSERT_TRUE(h.launcher.start(f));
             EXPECT_FALSE(DeleteFileW(f.path(L"launcher.lock").c_str()));
             EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
         },
         handed_over, nullptr, 0, false, ""},
        {L"live-launcher-name-gone-anyway",
         [](const case_folder& f, holders& h) {
             ASSERT_TRUE(h.launcher.start(f));
             name_gone = true;
         },
         refused_start, nullptr, 0, false,
         name_went + "launcher.lock is not locked, but another launcher holds the folder; nothing was handed over"},
        {L"live-launcher-stale-record",
         [](const case_folder& f, holders& h) {
             // A launcher whose record a reader kept out: the last one's is left.
             ASSERT_TRUE(h.launcher.start(f));
             HANDLE writer = open_lock(f, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
             std::string stale = record_of(h.launcher.process.dwProcessId + 4);
             DWORD n = 0;
             EXPECT_TRUE(WriteFile(writer, stale.data(), (DWORD)stale.size(), &n, nullptr));
             CloseHandle(writer);
         },
         refused_start, nullptr, 0, false, refused + "its record names no live launcher; nothing was handed over"},
        {L"live-launcher-of-another-account",
         [](const case_folder& f, holders& h) {
             ASSERT_TRUE(h.launcher.start(f));
             claim_seams.open_process = process_of_another_account;
         },
         refused_start, nullptr, 0, false,
         refused + "its record names process {}, which cannot be opened (Windows error 5); nothing was handed over"},
        {L"live-launcher-of-another-folder-named",
         [](const case_folder& f, holders& h) {
             // A stale record whose process id a launcher elsewhere took.
             h.elsewhere.reset(new case_folder(std::wstring(L"elsewhere")));
             ASSERT_TRUE(h.other_launcher.start(*h.elsewhere));
             write_all(f.path(L"launcher.lock"), record_of(h.other_launcher.process.dwProcessId));
             h.handles.push_back(lock_as_a_launcher(f));
         },
         refused_start, nullptr, 0, false,
         refused + "its record names process {}, which is no launcher of this folder; nothing was handed over"},
        {L"lock-of-another-program",
         [](const case_folder& f, holders& h) {
             write_all(f.path(L"launcher.lock"), "");
             h.handles.push_back(lock_as_a_launcher(f));
         },
         refused_start, nullptr, 0, false, refused + "its record names no live launcher; nothing was handed over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        case_folder f(c.name);
        claim_run run;
        DWORD live = 0;
        {
            holders h;
            c.hold(f, h);
            lock_files_made = 0;
            if (HasFatalFailure())
                return;
            live = h.launcher.process.dwProcessId ? h.launcher.process.dwProcessId
                                                   : h.other_launcher.process.dwProcessId;
            run = start_in(f);
            claim_seams.open_process = OpenProcess;
            name_gone = false;
            if (h.launcher.process.hProcess)
                h.launcher.let_go();
            if (h.other_launcher.process.hProcess)
                h.other_launcher.let_go();
        }
        EXPECT_EQ(run.went_on, c.outcome == went_on);
        // A link's name alone goes, and a fresh file of ours takes its place
        // (where the name went, a fresh file lay there already).
        bool fresh = wcscmp(c.name, L"hard-link-to-another-file") == 0 || wcscmp(c.name, L"reparse-point") == 0
                     || wcscmp(c.name, L"live-launcher-name-gone-anyway") == 0;
        EXPECT_EQ(lock_files_made, fresh ? 1 : 0);
        EXPECT_EQ(run.what, c.what ? c.what : "");
        EXPECT_EQ(run.error, c.error);
        // The other program has let go: what is left locked is ours.
        EXPECT_EQ(is_locked_beyond_record(f), c.lock_is_ours);
        std::string log = read_all(f.path(L"logs\\launcher.log"));
        if (c.outcome == went_on) {
            EXPECT_EQ(log.find("another launcher"), std::string::npos) << log;
        } else {
            EXPECT_EQ(run.status, (DWORD)exit_failure);
            std::string line = c.outcome == handed_over
                                   ? "another launcher runs from this folder (process " + std::to_string(live) + ")\n"
                                   : c.logged + "\n";
            size_t at = line.find("{}");
            if (at != std::string::npos)
                line.replace(at, 2, std::to_string(live));
            EXPECT_NE(log.find(line), std::string::npos) << log;
            EXPECT_NE(log.find("message: Lornvale Dizido is already running from this folder.\n"), std::string::npos)
                << log;
        }
        if (c.lock_is_ours) {
            // A record kept out goes in once the reader lets go.
            EXPECT_TRUE(wait_until([&] { return holds_our_record(f); }, 5000));
            DWORD attributes = GetFileAttributesW(f.path(L"launcher.lock").c_str());
            if (wcscmp(c.name, L"hidden-read-only-system-leftover") == 0) {
                EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM),
                          (DWORD)(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
                    << "the read-only mark alone is cleared";
            }
            publish_launcher_window(nullptr);
            EXPECT_TRUE(holds_our_record(f));
        }
        if (GetFileAttributesW(f.path(L"precious.txt").c_str()) != INVALID_FILE_ATTRIBUTES) {
            EXPECT_EQ(read_all(f.path(L"precious.txt")), precious) << "the other file was written";
        }
        let_go_of_folder();
    }
}

namespace {

// ReFS (a Dev Drive) keeps the 64-bit file index unique no more: here every
// file has the same one, and the 128-bit id alone tells them apart.
BOOL WINAPI colliding_index(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
{
    if (!GetFileInformationByHandle(file, info))
        return FALSE;
    info->nFileIndexHigh = 0;
    info->nFileIndexLow = 7;
    return TRUE;
}

BOOL WINAPI unique_wide_id(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID out, DWORD size)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (kind != FileIdInfo || size < sizeof(FILE_ID_INFO) || !GetFileInformationByHandle(file, &info))
        return GetFileInformationByHandleEx(file, kind, out, size);
    FILE_ID_INFO* id = (FILE_ID_INFO*)out;
    *id = {};
    id->VolumeSerialNumber = info.dwVolumeSerialNumber;
    memcpy(id->FileId.Identifier + 8, &info.nFileIndexLow, 4);
    memcpy(id->FileId.Identifier + 12, &info.nFileIndexHigh, 4);
    id->FileId.Identifier[0] = 0x5A;
    return TRUE;
}

// What a second start in the folder (this process) logged.
std::string logged_in(const case_folder& f)
{
    return read_all(f.path(L"logs\\launcher.log"));
}

struct kept_seams {
    folder_claim_seams kept = claim_seams;
    ~kept_seams() { claim_seams = kept; }
};

}  // namespace

// Which launcher holds a lock file is told by the 128-bit file id where the
// file system has one: a launcher of another folder whose lock file shares
// the 64-bit index of ours is no launcher of this folder.
TEST(FolderClaim, The128BitFileIdTellsTheLockFiles)
{
    kept_seams kept;
    claim_seams.query = colliding_index;
    claim_seams.query_ex = unique_wide_id;
    for (bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "a launcher of this folder" : "a launcher of another folder");
        case_folder f(L"wide-id");
        case_folder other(L"wide-id-elsewhere");
        holders h;
        DWORD live = 0;
        if (ours) {
            ASSERT_TRUE(h.launcher.start(f));
            live = h.launcher.process.dwProcessId;
        } else {
            ASSERT_TRUE(h.other_launcher.start(other));
            live = h.other_launcher.process.dwProcessId;
            write_all(f.path(L"launcher.lock"), record_of(live));
            h.handles.push_back(lock_as_a_launcher(f));
        }
        claim_run run = start_in(f);
        EXPECT_EQ(run.went_on, 0);
        const std::string line = ours ? "another launcher runs from this folder (process " + std::to_string(live) + ")\n"
                                      : "another launcher runs from this folder: launcher.lock is locked, but its record "
                                        "names process " + std::to_string(live) + ", which is no launcher of this folder";
        EXPECT_NE(logged_in(f).find(line), std::string::npos) << logged_in(f);
        if (h.launcher.process.hProcess)
            h.launcher.let_go();
        if (h.other_launcher.process.hProcess)
            h.other_launcher.let_go();
        let_go_of_folder();
    }
}

// A file system that answers no identity query: the first start goes on
// without the lock file (nothing tells whether it is ours to write), and the
// folder's guard keeps a second start out, whether the folder still tells
// its identity or not.
TEST(FolderClaim, AFailedIdentityQueryStillKeepsASecondStartOut)
{
    for (const wchar_t* mode : {L"no-identity-lock", L"no-identity"}) {
        SCOPED_TRACE(std::string(mode, mode + wcslen(mode)));
        kept_seams kept;
        case_folder f(L"no-identity");
        holders h;
        ASSERT_TRUE(h.launcher.start(f, mode));
        EXPECT_EQ(read_all(f.path(L"held")), "cannot be identified");
        use_identity_rules(mode);
        claim_run run = start_in(f);
        EXPECT_EQ(run.went_on, 0);
        EXPECT_EQ(run.status, (DWORD)exit_failure);
        EXPECT_NE(logged_in(f).find("another launcher runs from this folder: launcher.lock cannot be identified "
                                    "(Windows error 1), but another launcher holds the folder; nothing was handed "
                                    "over\n"),
                  std::string::npos)
            << logged_in(f);
        h.launcher.let_go();
        let_go_of_folder();
    }
}

namespace {

// Another account's program made an object of the guard's name first: with
// another owner and open to everyone, or granting nothing.
HANDLE stranger_object;
bool stranger_grants_nothing;

HANDLE WINAPI stranger_first(LPSECURITY_ATTRIBUTES security, BOOL owned, LPCWSTR name)
{
    if (!stranger_object) {
        alignas(8) BYTE owner[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof owner;
        CreateWellKnownSid(WinLocalServiceSid, nullptr, owner, &size);
        SECURITY_DESCRIPTOR descriptor;
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorOwner(&descriptor, owner, FALSE);
        alignas(8) BYTE empty[sizeof(ACL)];
        InitializeAcl((ACL*)empty, sizeof empty, ACL_REVISION);
        // No DACL lets everyone in; an empty one lets no one.
        SetSecurityDescriptorDacl(&descriptor, TRUE, stranger_grants_nothing ? (ACL*)empty : nullptr, FALSE);
        SECURITY_ATTRIBUTES theirs = {sizeof theirs, &descriptor, FALSE};
        stranger_object = CreateMutexW(&theirs, FALSE, name);
    }
    return CreateMutexW(security, owned, name);
}

}  // namespace

// A stranger's object at the guard's name neither refuses the player nor
// passes for the guard: the start goes on, holding the lock file, and says
// that the guard is missing.
TEST(FolderClaim, AStrangersObjectAtTheGuardsNameRefusesNobody)
{
    for (bool nothing : {false, true}) {
        SCOPED_TRACE(nothing ? "granting nothing" : "another owner's");
        kept_seams kept;
        claim_seams.create_guard = stranger_first;
        stranger_grants_nothing = nothing;
        case_folder f(L"stranger");
        claim_run run = start_in(f);
        EXPECT_EQ(run.went_on, 1);
        EXPECT_EQ(run.what, "");
        EXPECT_EQ(run.guard_error, (DWORD)(nothing ? ERROR_ACCESS_DENIED : ERROR_ALREADY_EXISTS));
        EXPECT_TRUE(is_locked_beyond_record(f));
        ASSERT_TRUE(stranger_object != nullptr);
        let_go_of_folder();
        CloseHandle(stranger_object);
        stranger_object = nullptr;
    }
}
