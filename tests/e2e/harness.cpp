/*
 * Lays out a throwaway folder for the launcher, starts the launcher in it, and turns the files and
 * windows it produces into values a test can check. A release empties its folder and fills it with
 * copies from the build folder; the scenario and loader methods then add input files, which must
 * be there before the launcher gets to run. Starting goes through start_program(), whose launch
 * owns the process handles. Once wait() has seen the process end, log(), python_calls() and the
 * record methods parse what was written to disk. The box functions work on a process that is still
 * running, finding its dialogs by process id.
 */
#include "e2e/harness.h"
#include "standins/scenario.h"
#include <gtest/gtest.h>
#include <aclapi.h>
#include <shellapi.h>
#include <stdio.h>

namespace e2e {

std::string utf8(const std::wstring& w)
{
    return standin::utf8(w);
}

std::wstring wide(const std::string& s)
{
    return standin::wide(s);
}

std::wstring build_folder()
{
    wchar_t path[1024];
    DWORD n = GetModuleFileNameW(nullptr, path, 1024);
    std::wstring p(path, n);
    p = p.substr(0, p.find_last_of(L'\\'));          // <build>\tests
    return p.substr(0, p.find_last_of(L'\\'));       // <build>
}

static void make_folders_for(const std::wstring& file)
{
    // Starts at 3 to step over a drive prefix such as "C:\". For C:\a\b\f.txt this creates C:\a
    // and then C:\a\b; f.txt has no backslash after it and is left alone. A folder that already
    // exists just makes CreateDirectoryW fail, which is ignored.
    for (size_t i = 3; i < file.size(); ++i)
        if (file[i] == L'\\')
            CreateDirectoryW(file.substr(0, i).c_str(), nullptr);
}

static void delete_tree(const std::wstring& dir)
{
    // The added zero and the one that c_str() supplies make up the double terminator; without it
    // the shell would read on past the path for further names.
    std::wstring from = dir + L'\0';   // double-zero terminated source list
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    SHFileOperationW(&op);
}

// The folder tree at dir, deleted by the file functions, which take paths
// of any length. The shell's deletion must never see a long path: Wine's
// cuts it and deletes elsewhere.
static void delete_deep(const std::wstring& dir)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = found.cFileName, path = dir + L"\\" + name;
        // Following "." or ".." would make the recursion delete the folder itself again or climb
        // into its parent.
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            delete_deep(path);
        else
            DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &found));
    // The search has to be closed first: an open search handle on the folder can keep it from
    // being removed. RemoveDirectoryW also takes empty folders only, so the children go before it.
    FindClose(search);
    RemoveDirectoryW(dir.c_str());
}

static std::wstring long_images_root()
{
    return build_folder() + L"\\e2e-long";
}

long_image::long_image(size_t length)
{
    std::wstring root = long_images_root();
    // All long images share this root, so a new one wipes whatever an earlier one left, which is
    // why only one may live at a time.
    delete_deep(root);
    CreateDirectoryW(root.c_str(), nullptr);
    path_ = root;
    // Adds a 201-character level only while more than the 9 characters of "\disc.iso" would still
    // be left for the file name. With a 40-character root and length 300, 250 < 300 adds one level
    // (241), then 451 < 300 stops the loop.
    while (path_.size() + 1 + 200 + 9 < length) {
        path_ += L"\\" + std::wstring(200, L'd');
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    // Pads the file name so that the total comes out exact: in the same example 300 - 241 - 9
    // gives 50 times "n", and 241 + 1 + 50 + 8 is 300. The subtraction is unsigned, so length must
    // be at least the root's size plus 9.
    path_ += L"\\" + std::wstring(length - path_.size() - 1 - 8, L'n') + L"disc.iso";
    FILE* f = _wfopen(path_.c_str(), L"wb");
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_NE(f, nullptr) << path_.size();
    if (f)
        fclose(f);
}

long_image::~long_image()
{
    delete_deep(long_images_root());
}

// Overwrites an existing target. A failed ASSERT_TRUE returns from this function alone, so callers
// carry on with their next step although the test is already marked as failed.
static void copy_or_fail(const std::wstring& from, const std::wstring& to)
{
    make_folders_for(to);
    ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE)) << utf8(from) << " -> " << utf8(to);
}

release::release(const std::wstring& suffix)
{
    // Is null outside a running test, so a release with a name of its own can only be made inside
    // one.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::wstring name = wide(std::string(info->test_suite_name()) + "." + info->name());
    // Parameterized tests have slashes in their names, which Windows would take for folder
    // separators: "All/Args.Quote/0" becomes "All_Args.Quote_0".
    for (wchar_t& c : name)
        if (c == L'/')
            c = L'_';
    std::wstring root = build_folder() + L"\\e2e-tmp";
    CreateDirectoryW(root.c_str(), nullptr);
    dir_ = root + L"\\" + name + suffix;
    // Clears what an earlier run of the same test left. Two releases in one test need different
    // suffixes, or the second would delete the folder of the first.
    delete_tree(dir_);
    CreateDirectoryW(dir_.c_str(), nullptr);
    fill();
}

// Deletes the folder's contents one by one and keeps the folder itself, since a drive's root
// cannot be removed.
release::release(const at_folder& at)
{
    dir_ = at.folder;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((dir_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
                delete_tree(dir_ + L"\\" + found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    fill();
}

// Lays down the files common to both constructors. Nothing is put into bin here: a test that needs
// a build there calls install_build().
void release::fill() const
{
    std::wstring build = build_folder();
    copy_or_fail(build + L"\\Lornvale.exe", path(L"Lornvale.exe"));
    copy_or_fail(build + L"\\tests\\python.exe", path(L"engine\\python\\python.exe"));
    copy_or_fail(build + L"\\tests\\lvboot.exe", path(L"engine\\python\\game.exe"));
    write(L"engine\\version.txt", "0.1\r\n");
    setup_script("");
}

void release::write(const std::wstring& relative, const std::string& bytes) const
{
    std::wstring p = path(relative);
    make_folders_for(p);
    // Binary mode keeps the bytes as given; text mode would turn the "\r\n" of version.txt into
    // "\r\r\n".
    FILE* f = _wfopen(p.c_str(), L"wb");
    ASSERT_NE(f, nullptr) << utf8(p);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// A missing file and an empty one give the same result; use exists() to tell them apart.
std::string release::read(const std::wstring& relative) const
{
    std::string all;
    FILE* f = _wfopen(path(relative).c_str(), L"rb");
    if (!f)
        return all;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        all.append(buf, n);
    fclose(f);
    return all;
}

bool release::exists(const std::wstring& relative) const
{
    // True for a folder as well as for a file.
    return GetFileAttributesW(path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void release::remove(const std::wstring& relative) const
{
    std::wstring p = path(relative);
    DWORD a = GetFileAttributesW(p.c_str());
    if (a == INVALID_FILE_ATTRIBUTES)
        return;
    if (a & FILE_ATTRIBUTE_DIRECTORY)
        delete_tree(p);
    else
        DeleteFileW(p.c_str());
}

void release::setup_script(const std::string& scenario) const
{
    write(L"engine\\src\\tools\\release\\setup.py", scenario);
}

void release::game_scenario(const std::string& scenario) const
{
    write(L"bin\\lvboot.scenario", scenario);
}

void release::install_build() const
{
    copy_or_fail(build_folder() + L"\\tests\\lvboot.exe", path(L"bin\\lvboot.exe"));
    // The number matches the one fill() writes to engine\version.txt; change both together to keep
    // the stamp current.
    write(L"bin\\build.txt", "release=0.1\n");
}

// Our own environment with the given entries added or replaced, as a block
// for CreateProcessW (CREATE_UNICODE_ENVIRONMENT).
static std::wstring environment_with(const std::vector<std::wstring>& extra)
{
    std::vector<std::wstring> entries;
    wchar_t* env = GetEnvironmentStringsW();
    // The block is a run of zero-terminated strings that ends with an empty one, which is where *e
    // is zero.
    for (wchar_t* e = env; *e; e += wcslen(e) + 1)
        entries.push_back(e);
    FreeEnvironmentStringsW(env);
    for (const std::wstring& add : extra) {
        // Keeps the "=" in the name so that "PATH=" does not match "PATHEXT=...". Each added entry
        // must contain "=": without it the name is empty and matches every entry.
        std::wstring name = add.substr(0, add.find(L'=') + 1);
        // The comparison ignores case, as Windows does for variable names. After an erase the next
        // entry moves into slot i, so i steps back before ++i; at 0 it wraps round and ++i brings
        // it to 0 again. If a name is given twice in extra, the later one wins.
        for (size_t i = 0; i < entries.size(); ++i)
            if (_wcsnicmp(entries[i].c_str(), name.c_str(), name.size()) == 0)
                entries.erase(entries.begin() + (ptrdiff_t)i--);
        entries.push_back(add);
    }
    std::wstring block;
    for (const std::wstring& e : entries)
        block += e + L'\0';
    // One more zero after the last entry's own marks the end of the block.
    return block + L'\0';
}

launch release::start(const std::wstring& args, const std::vector<std::wstring>& env,
                       const std::wstring& cwd, DWORD flags) const
{
    return start_program(path(L"Lornvale.exe"), args, env, cwd, flags);
}

launch release::start_through(const std::wstring& folder, const std::wstring& args) const
{
    return start_program(folder + L"\\Lornvale.exe", args, {}, L"");
}

launch start_program(const std::wstring& exe, const std::wstring& args, const std::vector<std::wstring>& env,
                     const std::wstring& cwd, DWORD flags)
{
    std::wstring block = environment_with(env);
    launch l;
    // The quotes keep a path with spaces together as the first argument. args is appended as it
    // stands, so the caller does any quoting within it.
    std::wstring cmd = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer instead
    // of a constant one. The temporary from build_folder() lives until the whole call is over. If
    // the start fails, the test fails and the launch keeps null handles, which its methods accept.
    BOOL ok = CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT | flags,
                             &block[0], cwd.empty() ? build_folder().c_str() : cwd.c_str(), &si, &pi);
    EXPECT_TRUE(ok) << "cannot start " << utf8(exe) << " (Windows error " << GetLastError() << ")";
    if (ok) {
        l.thread = pi.hThread;
        l.process = pi.hProcess;
        l.id = pi.dwProcessId;
    }
    return l;
}

// Returns 0xDEADBEEF when nothing was started and 0xDEAD when the launcher had to be ended, so
// neither passes for a normal exit status.
DWORD launch::wait(DWORD timeout_ms)
{
    if (!process)
        return 0xDEADBEEF;
    if (WaitForSingleObject(process, timeout_ms) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the launcher did not end within " << timeout_ms << " ms";
        TerminateProcess(process, 0xDEAD);
        // TerminateProcess only begins the end of the process; this wait gives it time to be gone,
        // and its files closed, before the test goes on.
        WaitForSingleObject(process, 5000);
        return 0xDEAD;
    }
    DWORD status = 0xDEADBEEF;
    GetExitCodeProcess(process, &status);
    return status;
}

void launch::resume() const
{
    if (thread)
        ResumeThread(thread);
}

// Closes both handles and ends a launcher that is still running, so that a test which returns
// early or never resumes it leaves no process behind. The wait of 0 ms only asks whether it has
// ended.
launch::~launch()
{
    if (thread)
        CloseHandle(thread);
    if (process) {
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
            TerminateProcess(process, 0xDEAD);
        CloseHandle(process);
    }
}

DWORD release::run(const std::wstring& args, DWORD timeout_ms, const std::wstring& cwd) const
{
    launch l = start(args, {}, cwd);
    return l.wait(timeout_ms);
}

std::vector<std::string> release::log() const
{
    std::vector<std::string> lines;
    std::string all = read(L"logs\\launcher.log");
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        // The size check comes first so that the fixed positions exist; && then keeps the digit
        // loop from indexing a shorter line. "12:34:56 started" becomes "started", while a line
        // that fails the pattern is kept whole.
        bool stamped = line.size() >= 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ';
        for (int i : {0, 1, 3, 4, 6, 7})
            stamped = stamped && line[i] >= '0' && line[i] <= '9';
        lines.push_back(stamped ? line.substr(9) : line);
    }
    return lines;
}

// A final LF adds no empty line, but an empty line in between is kept: "a\n\nb\n" gives "a", ""
// and "b". A CR stays at the end of its line.
std::vector<std::string> split_lines(const std::string& all)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::vector<std::string>> release::python_calls() const
{
    // Starts with one open call; each "----" closes it and opens the next. "a", "----", "b",
    // "----" gives {a}, {b} and an empty one.
    std::vector<std::vector<std::string>> calls(1);
    for (const std::string& line : split_lines(read(L"engine\\python\\calls.txt"))) {
        if (line == "----")
            calls.emplace_back();
        else
            calls.back().push_back(line);
    }
    // Drops the call opened after the last "----", along with any lines of a record that was not
    // finished. With no file this removes the only entry and leaves an empty list.
    calls.pop_back();
    return calls;
}

std::vector<std::string> release::game_record() const
{
    return split_lines(read(L"bin\\lvboot.record"));
}

// To read what this loader recorded, pass the same folder to vulkan_record().
void release::vulkan_loader(const std::string& description, const std::wstring& folder) const
{
    copy_or_fail(build_folder() + L"\\tests\\vulkan\\vulkan-1.dll", path(folder + L"\\vulkan-1.dll"));
    write(folder + L"\\vulkan-standin.txt", description);
}

void release::broken_vulkan_loader() const
{
    copy_or_fail(build_folder() + L"\\tests\\vulkan-broken\\vulkan-1.dll", path(L"bin\\vulkan-1.dll"));
}

void release::helped_vulkan_loader(const std::string& description) const
{
    std::wstring built = build_folder() + L"\\tests\\vulkan-helped\\";
    copy_or_fail(built + L"vulkan-1.dll", path(L"bin\\vulkan-1.dll"));
    copy_or_fail(built + L"lvhelper.dll", path(L"bin\\lvhelper.dll"));
    write(L"bin\\vulkan-standin.txt", description);
}

void release::plant_dll(const std::wstring& relative) const
{
    copy_or_fail(build_folder() + L"\\tests\\vulkan-broken\\vulkan-1.dll", path(relative));
}

std::vector<std::string> release::vulkan_record(const std::wstring& folder) const
{
    return split_lines(read(folder + L"\\vulkan-standin.record"));
}

std::string record_value(const std::vector<std::string>& record, const std::string& key)
{
    for (const std::string& line : record)
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    return "<none>";
}

// Matches lines such as "env=PATH=C:\x", giving "C:\x" for "path" too because case is ignored. A
// variable that is set but empty gives "" and not "<unset>".
std::string record_env(const std::vector<std::string>& record, const std::string& name)
{
    std::string prefix = "env=" + name + "=";
    for (const std::string& line : record)
        if (line.size() >= prefix.size() && _strnicmp(line.c_str(), prefix.c_str(), prefix.size()) == 0)
            return line.substr(prefix.size());
    return "<unset>";
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

// Carries the wanted process and caption into find_box() through the LPARAM, and the matching
// window back out.
struct box_search { DWORD pid; const wchar_t* caption; HWND found; };

static BOOL CALLBACK find_box(HWND w, LPARAM lp)
{
    box_search* s = (box_search*)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    wchar_t cls[64], title[256];
    GetClassNameW(w, cls, 64);
    GetWindowTextW(w, title, 256);
    // "#32770" is the window class of Windows dialogs, message boxes included. Returning FALSE
    // stops EnumWindows at the first match.
    if (pid == s->pid && wcscmp(cls, L"#32770") == 0 && wcscmp(title, s->caption) == 0 && IsWindowVisible(w)) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// Looks before it checks the time, so a timeout of 0 still gets one look. The time counted is that
// of the 50 ms sleeps alone: with 120 it looks at 0, 50, 100 and 150 before giving up with null.
static HWND wait_box(DWORD pid, const wchar_t* caption, DWORD timeout_ms)
{
    for (DWORD waited = 0;; waited += 50) {
        box_search s = {pid, caption, nullptr};
        EnumWindows(find_box, (LPARAM)&s);
        if (s.found || waited >= timeout_ms)
            return s.found;
        Sleep(50);
    }
}

box answer_box(DWORD pid, const wchar_t* caption, int button, DWORD timeout_ms)
{
    box b;
    HWND w = wait_box(pid, caption, timeout_ms);
    if (!w)
        return b;
    b.found = true;
    wchar_t text[4096] = {};
    // Read before the button is pressed, because the box and its controls are gone once it closes.
    // Text beyond 4095 characters is cut.
    GetDlgItemTextW(w, 0xFFFF, text, 4096);
    b.text = text;
    // A box without a control of that id is sent the command such a button would give. The click
    // is sent and waits until the box has handled it; the command is posted and does not wait.
    HWND button_window = GetDlgItem(w, button);
    if (button_window)
        SendMessageW(button_window, BM_CLICK, 0, 0);
    else
        PostMessageW(w, WM_COMMAND, button, 0);
    return b;
}

bool box_shown(DWORD pid, const wchar_t* caption, DWORD timeout_ms)
{
    return wait_box(pid, caption, timeout_ms) != nullptr;
}

std::vector<HWND> visible_boxes(DWORD pid)
{
    struct search { DWORD pid; std::vector<HWND> found; } s = {pid, {}};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            search* s = (search*)p;
            DWORD owner = 0;
            wchar_t cls[16] = {};
            GetWindowThreadProcessId(w, &owner);
            GetClassNameW(w, cls, 16);
            if (owner == s->pid && IsWindowVisible(w) && wcscmp(cls, L"#32770") == 0)
                s->found.push_back(w);
            // Goes on after a match, unlike find_box(), so that all the boxes are collected.
            return TRUE;
        },
        (LPARAM)&s);
    return s.found;
}

// The handle needs READ_CONTROL access. On failure everything keeps its default, with read false.
object_dacl read_object_dacl(HANDLE object)
{
    object_dacl seen;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return seen;
    seen.read = true;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    seen.present = (control & SE_DACL_PRESENT) != 0;
    seen.is_protected = (control & SE_DACL_PROTECTED) != 0;
    // A null DACL, which lets everyone in, and an empty one, which lets nobody in, both count 0
    // entries here.
    seen.aces = dacl ? dacl->AceCount : 0;
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (seen.aces > 0 && GetAce(dacl, 0, (void**)&ace)) {
        seen.first_type = ace->Header.AceType;
        seen.first_mask = ace->Mask;
        HANDLE token = nullptr;
        // The token's user comes back as a TOKEN_USER followed by the SID it points to, so the
        // buffer has room for the largest SID and is aligned for the pointer. If the query fails,
        // first_is_user stays false.
        alignas(8) BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
        DWORD size = 0;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)
            && GetTokenInformation(token, TokenUser, user, sizeof user, &size))
            seen.first_is_user = EqualSid(((TOKEN_USER*)user)->User.Sid, &ace->SidStart);
        if (token)
            CloseHandle(token);
    }
    // The DACL and its entries lie inside the descriptor, so it can be freed only after the last
    // use of ace.
    LocalFree(descriptor);
    return seen;
}

// An object that could not be read fails here too, as present is then false. The mask may come
// back as GENERIC_ALL or mapped to the object's own rights, so both forms pass; for all_access
// 0x1F0003 a mask of 0x1F0001 lacks a bit and fails.
void expect_open_to_user_alone(const object_dacl& seen, DWORD all_access)
{
    EXPECT_TRUE(seen.present);
    EXPECT_TRUE(seen.is_protected);
    EXPECT_EQ(seen.aces, 1u);
    EXPECT_EQ(seen.first_type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_TRUE(seen.first_is_user);
    EXPECT_TRUE(seen.first_mask == GENERIC_ALL || (seen.first_mask & all_access) == all_access)
        << std::hex << seen.first_mask;
}

}  // namespace e2e
