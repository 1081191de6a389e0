// Stand-in for the release's Python interpreter. Called as the launcher
// calls it (python.exe -u -I <script> --root <folder> [--iso <image>]), it
// plays the script as a scenario, one command a line:
//   print <text>            the text (C escapes) and a LF
//   raw <text>              the text's bytes only (C escapes)
//   spam <count> <length>   count lines of length bytes (LF included), one write each
//   burst <count> <length>  count numbered lines ("17:xxx...") of length bytes (LF included), in one write
//   blocks <count> <lines> <text>  count writes, each of lines copies of the text (C escapes) and a LF
//   sleep <ms>
//   exit <status>           ends with that status (any 32-bit value)
//   if-iso <command>        the command, only when --iso was given
//   if-no-iso <command>     the command, only without --iso
//   check-iso               ends with "@error ..." and status 3 unless --iso names an ISO 9660 image
//   write <path> <text>     writes a file beneath the root (path relative to --root)
//   touch <path>            creates an empty file beneath the root
//   wait-file <path>        waits (at most 2 minutes) until that file exists beneath the root
//   install-game            puts game.exe (beside this program) in place as bin\lvboot.exe,
//                           with the current release's stamp in bin\build.txt
//   pid <path>              writes our own process id into that file beneath the root
//   grandchild <path>       starts a long sleeper, detached from our output, that
//                           writes its process id into that file beneath the root
//   helper <path>           starts a long sleeper that inherits our output, prints
//                           "a line from the helper" and then writes its process id
//                           into that file beneath the root
//   handles <path>          writes every handle we hold (list_handles)
//                           into that file beneath the root
// Every call appends a record of its arguments, working folder and
// environment to calls.txt beside this program.
// "python.exe --sleeper <file>" is the grandchild: it writes its id and sleeps;
// "python.exe --helper <file>" the helper, which prints its line first.
// "python.exe --spin <event>" sets that named event, then keeps one core busy
// until it is ended: a test's CPU load.
#include "standins/scenario.h"

static std::wstring root_dir, iso_path, here;
static HANDLE out;

// The root as a real script sees it (os.path.abspath): "D:" alone is the
// current folder of drive D:, our working folder when it lies on D:.
static std::wstring full_root(const wchar_t* given)
{
    wchar_t full[MAX_PATH * 4];
    DWORD n = GetFullPathNameW(given, MAX_PATH * 4, full, nullptr);
    std::wstring root = n > 0 && n < MAX_PATH * 4 ? std::wstring(full, n) : std::wstring(given);
    while (!root.empty() && root.back() == L'\\')
        root.pop_back();
    return root;
}

static std::wstring beneath_root(const std::string& rel)
{
    return root_dir + L"\\" + standin::wide(rel);
}

static bool is_iso9660(const std::wstring& path)
{
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return false;
    char id[5] = {};
    bool ok = _fseeki64(f, 0x8001, SEEK_SET) == 0 && fread(id, 1, 5, f) == 5 && memcmp(id, "CD001", 5) == 0;
    fclose(f);
    return ok;
}

static void install_game()
{
    CreateDirectoryW((root_dir + L"\\bin").c_str(), nullptr);
    CopyFileW((here + L"\\game.exe").c_str(), (root_dir + L"\\bin\\lvboot.exe").c_str(), FALSE);
    std::vector<std::string> version = standin::read_lines(root_dir + L"\\engine\\version.txt");
    std::string v = version.empty() ? std::string() : version[0];
    while (!v.empty() && (v.back() == ' ' || v.back() == '\r'))
        v.pop_back();
    standin::write_file(root_dir + L"\\bin\\build.txt", "release=" + v + "\n");
}

static void start_grandchild(const std::string& rel)
{
    std::wstring cmd = L"\"" + here + L"\\python.exe\" --sleeper \"" + beneath_root(rel) + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;   // null handles: the sleeper must not hold our pipe
    PROCESS_INFORMATION pi = {};
    if (CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

static void start_helper(const std::string& rel)
{
    std::wstring cmd = L"\"" + here + L"\\python.exe\" --helper \"" + beneath_root(rel) + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;   // our own output, as a tool the script runs would have it
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi = {};
    if (CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

static void wait_for_file(const std::string& rel)
{
    std::wstring path = beneath_root(rel);
    for (int i = 0; i < 6000 && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(20);
}

static void run(const std::string& line)
{
    size_t sp = line.find(' ');
    std::string cmd = line.substr(0, sp);
    std::string arg = sp == std::string::npos ? std::string() : line.substr(sp + 1);
    if (cmd == "print") {
        standin::put_bytes(out, standin::unescape(arg) + "\n");
    } else if (cmd == "raw") {
        standin::put_bytes(out, standin::unescape(arg));
    } else if (cmd == "spam") {
        unsigned long count = strtoul(arg.c_str(), nullptr, 0);
        unsigned long length = strtoul(arg.substr(arg.find(' ') + 1).c_str(), nullptr, 0);
        std::string text(length > 0 ? length - 1 : 0, 'x');
        text += '\n';
        for (unsigned long i = 0; i < count; ++i)
            standin::put_bytes(out, text);
    } else if (cmd == "burst") {
        unsigned long count = strtoul(arg.c_str(), nullptr, 0);
        unsigned long length = strtoul(arg.substr(arg.find(' ') + 1).c_str(), nullptr, 0);
        std::string all;
        for (unsigned long i = 0; i < count; ++i) {
            std::string line = std::to_string(i) + ":";
            line.resize(length > 0 ? length - 1 : 0, 'x');
            all += line + "\n";
        }
        standin::put_bytes(out, all);
    } else if (cmd == "blocks") {
        char* rest = nullptr;
        unsigned long count = strtoul(arg.c_str(), &rest, 0);
        unsigned long lines = strtoul(rest, &rest, 0);
        std::string text = standin::unescape(*rest == ' ' ? rest + 1 : rest) + "\n", block;
        for (unsigned long i = 0; i < lines; ++i)
            block += text;
        for (unsigned long i = 0; i < count; ++i)
            standin::put_bytes(out, block);
    } else if (cmd == "sleep") {
        Sleep(strtoul(arg.c_str(), nullptr, 0));
    } else if (cmd == "exit") {
        ExitProcess((UINT)strtoul(arg.c_str(), nullptr, 0));
    } else if (cmd == "if-iso") {
        if (!iso_path.empty())
            run(arg);
    } else if (cmd == "if-no-iso") {
        if (iso_path.empty())
            run(arg);
    } else if (cmd == "check-iso") {
        if (!is_iso9660(iso_path)) {
            standin::put_bytes(out, "@error the disc image is not an ISO 9660 image\n");
            ExitProcess(3);
        }
    } else if (cmd == "write") {
        size_t sp2 = arg.find(' ');
        standin::write_file(beneath_root(arg.substr(0, sp2)),
                            sp2 == std::string::npos ? std::string() : standin::unescape(arg.substr(sp2 + 1)));
    } else if (cmd == "touch") {
        standin::write_file(beneath_root(arg), std::string());
    } else if (cmd == "wait-file") {
        wait_for_file(arg);
    } else if (cmd == "install-game") {
        install_game();
    } else if (cmd == "pid") {
        standin::write_file(beneath_root(arg), std::to_string(GetCurrentProcessId()));
    } else if (cmd == "grandchild") {
        start_grandchild(arg);
    } else if (cmd == "helper") {
        start_helper(arg);
    } else if (cmd == "handles") {
        standin::write_file(beneath_root(arg), standin::list_handles());
    }
}

int wmain(int argc, wchar_t** argv)
{
    here = standin::own_folder();
    if (argc == 3 && wcscmp(argv[1], L"--helper") == 0) {
        standin::put_bytes(GetStdHandle(STD_OUTPUT_HANDLE), "a line from the helper\n");
        standin::write_file(argv[2], std::to_string(GetCurrentProcessId()));
        Sleep(600000);
        return 0;
    }
    if (argc == 3 && wcscmp(argv[1], L"--spin") == 0) {
        HANDLE started = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
        if (started)
            SetEvent(started);
        for (volatile unsigned long turns = 0;; turns = turns + 1) {
        }
    }
    if (argc == 3 && wcscmp(argv[1], L"--sleeper") == 0) {
        standin::write_file(argv[2], std::to_string(GetCurrentProcessId()));
        Sleep(600000);
        return 0;
    }
    standin::write_file(here + L"\\calls.txt", standin::describe_call() + "----\n", L"ab");

    std::wstring script;
    for (int i = 1; i < argc; ++i) {
        if (wcscmp(argv[i], L"--root") == 0 && i + 1 < argc)
            root_dir = full_root(argv[++i]);
        else if (wcscmp(argv[i], L"--iso") == 0 && i + 1 < argc)
            iso_path = argv[++i];
        else if (argv[i][0] != L'-' && script.empty())
            script = argv[i];
    }
    out = GetStdHandle(STD_OUTPUT_HANDLE);
    for (const std::string& line : standin::read_lines(script))
        run(line);
    return 0;
}
