// The folder claim in process, under Wine: whatever another program holds
// launcher.lock with, or left it as, a start goes on; only a live launcher
// of the folder makes it a second start. The lock file is opened as
// Windows documents CreateFileW, where Wine is more lenient.
#include "core/exit_status.h"
#include "core/folder_claim.h"
#include "core/folder_lock_record.h"
#include "core/launcher_state.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <functional>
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
    return CreateFileW(path, access, share, security, disposition, flags, model);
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

    bool start(const case_folder& f)
    {
        folder = &f;
        std::wstring program = f.path(L"holder.exe");
        if (!CopyFileW(own_program().c_str(), program.c_str(), FALSE))
            return false;
        std::wstring line = L"\"" + program + L"\" --gtest_also_run_disabled_tests --gtest_filter=FolderClaimHolder.*";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        SetEnvironmentVariableW(holder_switch, L"1");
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
    DWORD status = 77;
    folder_claim_failure failure = {};
    ASSERT_EQ(claim_release_folder(&status, &failure), 1);
    ASSERT_EQ(failure.what, nullptr) << failure.what;
    write_all(folder + L"\\held", "");
    wait_for_file(folder + L"\\let-go", 60000);
}

TEST(FolderClaim, OnlyALiveLauncherOfTheFolderMakesASecondStart)
{
    struct documented_rules {
        documented_rules() { claim_seams.open = documented_create_file; }
        ~documented_rules() { claim_seams.open = CreateFileW; }
    } rules;
    const char* unwritable = "is ours, but our record cannot be written in it";
    const struct {
        const wchar_t* name;
        std::function<void(const case_folder&, holders&)> hold;
        int went_on;
        const char* what;
        DWORD error;
        bool lock_is_ours;
    } cases[] = {
        {L"reader-sharing-reading",
         [](const case_folder& f, holders& h) {
             // A launcher ran once and ended; then a backup client copies the file.
             ASSERT_TRUE(h.launcher.start(f));
             h.launcher.let_go();
             h.handles.push_back(open_lock(f, GENERIC_READ, FILE_SHARE_READ));
         },
         1, unwritable, ERROR_SHARING_VIOLATION, true},
        {L"reader-sharing-nothing",
         [](const case_folder& f, holders& h) {
             write_all(f.path(L"launcher.lock"), "");
             h.handles.push_back(open_lock(f, GENERIC_READ, 0));
         },
         1, "cannot be opened", ERROR_SHARING_VIOLATION, false},
        {L"reader-sharing-nothing-for-a-moment",
         [](const case_folder& f, holders& h) {
             write_all(f.path(L"launcher.lock"), "");
             HANDLE reader = open_lock(f, GENERIC_READ, 0);
             h.later = std::thread([reader] {
                 Sleep(300);
                 CloseHandle(reader);
             });
         },
         1, nullptr, 0, true},
        {L"hidden-read-only-system-leftover",
         [](const case_folder& f, holders&) {
             write_all(f.path(L"launcher.lock"), "whatever a copy tool or the player left here, longer than a record");
             SetFileAttributesW(f.path(L"launcher.lock").c_str(),
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
         },
         1, nullptr, 0, true},
        {L"killed-launcher",
         [](const case_folder& f, holders& h) {
             ASSERT_TRUE(h.launcher.start(f));
             h.launcher.end(1);
         },
         1, nullptr, 0, true},
        {L"lock-of-another-program",
         [](const case_folder& f, holders& h) {
             write_all(f.path(L"launcher.lock"), "");
             HANDLE locker = open_lock(f, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
             OVERLAPPED beyond = {};
             beyond.Offset = lock_record_bytes;
             ASSERT_TRUE(LockFileEx(locker, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, 0, &beyond));
             h.handles.push_back(locker);
         },
         1, "is locked, but names no live launcher", ERROR_LOCK_VIOLATION, false},
        {L"live-launcher",
         [](const case_folder& f, holders& h) { ASSERT_TRUE(h.launcher.start(f)); },
         0, nullptr, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        case_folder f(c.name);
        claim_run run;
        DWORD live = 0;
        {
            holders h;
            c.hold(f, h);
            if (HasFatalFailure())
                return;
            live = h.launcher.process.dwProcessId;
            run = start_in(f);
            if (!run.went_on)
                h.launcher.let_go();
        }
        EXPECT_EQ(run.went_on, c.went_on);
        EXPECT_EQ(run.what, c.what ? c.what : "");
        EXPECT_EQ(run.error, c.error);
        // The other program has let go: what is left locked is ours.
        EXPECT_EQ(is_locked_beyond_record(f), c.lock_is_ours);
        EXPECT_EQ(holds_our_record(f), c.lock_is_ours && !c.what);
        std::string log = read_all(f.path(L"logs\\launcher.log"));
        if (c.went_on) {
            EXPECT_EQ(log.find("another launcher"), std::string::npos) << log;
        } else {
            EXPECT_EQ(run.status, (DWORD)exit_failure);
            EXPECT_NE(log.find("another launcher runs from this folder (process " + std::to_string(live) + ")\n"),
                      std::string::npos)
                << log;
        }
        if (c.lock_is_ours) {
            DWORD attributes = GetFileAttributesW(f.path(L"launcher.lock").c_str());
            if (wcscmp(c.name, L"hidden-read-only-system-leftover") == 0) {
                EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM),
                          (DWORD)(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
                    << "the read-only mark alone is cleared";
            }
            // Once the reader lets go, the window's record goes in.
            publish_launcher_window(nullptr);
            EXPECT_TRUE(holds_our_record(f));
        }
        let_go_of_folder();
    }
}
