// Stand-in for the built game (bin\lvboot.exe). It records how it was
// started into lvboot.record beside itself and then plays lvboot.scenario
// from the same folder, one command a line:
//   line <text>        writes the text and a LF to standard output
//   out <text>         writes the text's bytes (C escapes) to standard output
//   repeat <n> <text>  writes the text's bytes n times
//   seek <offset>      moves standard output's file pointer (a sparse log)
//   sleep <ms>
//   wait-file <name>   waits (at most 2 minutes) until that file exists beside us
//   exit <status>      ends with that status (any 32-bit value)
//   handles            adds every handle we hold (list_handles) to the record
//   parent_modules     adds "parent_modules=" and the DLLs loaded in the
//                      process that started us (the launcher, waiting),
//                      lower case, comma-separated, to the record
// Without a scenario it ends as a game the player closed. Besides the call,
// the record tells what standard input is (stdin_type=GetFileType, and
// stdin_read=the bytes one read gets) and whether we run in a job (in_job=).
#include "standins/scenario.h"
#include <tlhelp32.h>
#include <wctype.h>

static std::string parent_modules()
{
    DWORD self = GetCurrentProcessId(), parent = 0;
    HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W p = {};
    p.dwSize = sizeof p;
    for (BOOL more = Process32FirstW(processes, &p); more; more = Process32NextW(processes, &p))
        if (p.th32ProcessID == self)
            parent = p.th32ParentProcessID;
    CloseHandle(processes);
    HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, parent);
    if (modules == INVALID_HANDLE_VALUE)
        return "<error " + std::to_string(GetLastError()) + ">";
    std::string list;
    MODULEENTRY32W m = {};
    m.dwSize = sizeof m;
    for (BOOL more = Module32FirstW(modules, &m); more; more = Module32NextW(modules, &m)) {
        std::wstring name = m.szModule;
        for (wchar_t& c : name)
            c = (wchar_t)towlower(c);
        list += (list.empty() ? "" : ",") + standin::utf8(name);
    }
    CloseHandle(modules);
    return list;
}

int wmain()
{
    std::wstring here = standin::own_folder();
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char byte[16];
    DWORD got = 0;
    if (!ReadFile(in, byte, sizeof byte, &got, nullptr))
        got = (DWORD)-1;
    BOOL in_job = FALSE;
    IsProcessInJob(GetCurrentProcess(), nullptr, &in_job);
    standin::write_file(here + L"\\lvboot.record",
                        standin::describe_call() + "stdin_type=" + std::to_string(GetFileType(in)) +
                            "\nstdin_read=" + std::to_string((long)got) + "\nin_job=" +
                            std::to_string(in_job ? 1 : 0) + "\n");
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);

    std::vector<std::string> scenario = standin::read_lines(here + L"\\lvboot.scenario");
    if (GetFileAttributesW((here + L"\\lvboot.scenario").c_str()) == INVALID_FILE_ATTRIBUTES)
        scenario = {"line STOP: window closed", "exit 0"};

    for (const std::string& line : scenario) {
        size_t sp = line.find(' ');
        std::string cmd = line.substr(0, sp);
        std::string arg = sp == std::string::npos ? std::string() : line.substr(sp + 1);
        if (cmd == "line") {
            standin::put_bytes(out, standin::unescape(arg) + "\n");
        } else if (cmd == "out") {
            standin::put_bytes(out, standin::unescape(arg));
        } else if (cmd == "repeat") {
            size_t sp2 = arg.find(' ');
            unsigned long n = strtoul(arg.substr(0, sp2).c_str(), nullptr, 0);
            std::string text = standin::unescape(arg.substr(sp2 + 1));
            std::string block;
            for (unsigned long i = 0; i < n; ++i)
                block += text;
            standin::put_bytes(out, block);
        } else if (cmd == "seek") {
            LARGE_INTEGER to;
            to.QuadPart = (LONGLONG)strtoull(arg.c_str(), nullptr, 0);
            SetFilePointerEx(out, to, nullptr, FILE_BEGIN);
        } else if (cmd == "wait-file") {
            std::wstring path = here + L"\\" + standin::wide(arg);
            for (int i = 0; i < 6000 && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
                Sleep(20);
        } else if (cmd == "sleep") {
            Sleep(strtoul(arg.c_str(), nullptr, 0));
        } else if (cmd == "handles") {
            standin::write_file(here + L"\\lvboot.record", standin::list_handles(), L"ab");
        } else if (cmd == "parent_modules") {
            standin::write_file(here + L"\\lvboot.record", "parent_modules=" + parent_modules() + "\n", L"ab");
        } else if (cmd == "exit") {
            ExitProcess((UINT)strtoul(arg.c_str(), nullptr, 0));
        }
    }
    return 0;
}
