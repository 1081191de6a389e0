// Shared bits of the stand-in programs: scenario lines, C escapes, and
// records of how a stand-in was called.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace standin {

// Converts in two passes: the first call only measures, the second fills a string of exactly that
// size. Passing the length instead of -1 keeps a terminator out of the count. The empty case
// returns early because the API fails on a length of 0.
inline std::string utf8(const std::wstring& w)
{
    if (w.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), &s[0], n, nullptr, nullptr);
    return s;
}

inline std::wstring wide(const std::string& s)
{
    if (s.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), &w[0], n);
    return w;
}

// \n \r \t \0 \\ and \xHH; everything else stands as written.
inline std::string unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash that ends the string has nothing to escape and is kept, so s[++i] below
        // stays in range.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        // Reads at most two hex digits, so \x41b gives 'A' and then b, where a C compiler would
        // take all three digits. The i += 2 skips the digits and the loop's own ++i moves on.
        case 'x': out += (char)strtoul(s.substr(i + 1, 2).c_str(), nullptr, 16); i += 2; break;
        default: out += c; break;
        }
    }
    return out;
}

// Reads the whole file, then cuts it at each newline. A file that can't be opened gives the same
// empty list as an empty file. Blank lines are kept, but a final newline adds no entry:
// "a\r\n\nb\n" gives "a", "" and "b".
inline std::vector<std::string> read_lines(const std::wstring& path)
{
    std::vector<std::string> lines;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return lines;
    std::string all;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        all.append(buf, n);
    fclose(f);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        // Binary mode leaves the \r of a Windows line end in place, and it would make exact
        // comparisons such as line == "crash" fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A null module means the running .exe, even when the caller is a DLL. The result has no trailing
// backslash, so a file name needs one put before it.
inline std::wstring own_folder()
{
    wchar_t path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L'\\'));
}

inline void write_file(const std::wstring& path, const std::string& bytes, const wchar_t* mode = L"wb")
{
    FILE* f = _wfopen(path.c_str(), mode);
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Everything a test may want to know about how we were started: each
// argument, the working folder and the whole environment, one per line.
inline std::string describe_call()
{
    std::string out;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    out += "cmdline=" + utf8(GetCommandLineW()) + "\n";
    for (int i = 0; i < argc; ++i)
        out += "arg" + std::to_string(i) + "=" + utf8(argv[i]) + "\n";
    // The pointers and their strings share one block, so this single call frees them all.
    LocalFree(argv);
    wchar_t cwd[MAX_PATH * 4];
    GetCurrentDirectoryW(MAX_PATH * 4, cwd);
    out += "cwd=" + utf8(cwd) + "\n";
    wchar_t* env = GetEnvironmentStringsW();
    // The block is a run of null-terminated strings closed by an empty one, so a null first
    // character ends the walk.
    for (wchar_t* e = env; *e; e += wcslen(e) + 1)
        out += "env=" + utf8(e) + "\n";
    FreeEnvironmentStringsW(env);
    return out;
}

// The kind of object a handle stands for ("File", "Event", "Section",
// "Process"...), as the system names it, or "?".
inline std::string handle_kind(HANDLE h)
{
    typedef LONG(WINAPI * query_object_fn)(HANDLE, int, void*, ULONG, ULONG*);
    static query_object_fn query =
        (query_object_fn)(void*)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject");
    struct name { USHORT length, max_length; wchar_t* buffer; };   // the type information starts with it
    // Receives both the structure and the text its buffer field points to, so the name must be
    // copied out before this array goes away.
    alignas(8) unsigned char info[1024];
    const int object_type_information = 2;
    if (!query || query(h, object_type_information, info, sizeof info, nullptr) < 0)
        return "?";
    const name* n = (const name*)info;
    // The length counts bytes, not characters: "File" has length 8, which makes 4 wchar_t.
    return utf8(std::wstring(n->buffer, n->length / sizeof(wchar_t)));
}

// Every handle of this process, one a line: "handle=<value>
// type=<GetFileType> kind=<handle_kind> inherit=<0 or 1> std=<1 when a
// standard handle> path=<final path, or ->".
inline std::string list_handles()
{
    std::string out;
    HANDLE standard[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                         GetStdHandle(STD_ERROR_HANDLE)};
    // Handle values are multiples of 4, so the walk tries 4, 8 and on up to 0x3ffc, and skips each
    // value that GetHandleInformation rejects.
    for (uintptr_t value = 4; value < 0x4000; value += 4) {
        HANDLE h = (HANDLE)value;
        DWORD flags = 0;
        if (!GetHandleInformation(h, &flags))
            continue;
        std::string kind = handle_kind(h);
        DWORD type = GetFileType(h);
        wchar_t path[1024];
        // An object that is no file, such as an event, has an unknown type and gets no path. If
        // the buffer is too small the call returns the size needed, which the n < 1024 test below
        // turns into "-".
        DWORD n = type != FILE_TYPE_UNKNOWN ? GetFinalPathNameByHandleW(h, path, 1024, 0) : 0;
        bool is_standard = h == standard[0] || h == standard[1] || h == standard[2];
        out += "handle=" + std::to_string(value) + " type=" + std::to_string(type) + " kind=" + kind +
               " inherit=" + std::to_string(flags & HANDLE_FLAG_INHERIT ? 1 : 0) +
               " std=" + std::to_string(is_standard ? 1 : 0) +
               " path=" + (n > 0 && n < 1024 ? utf8(std::wstring(path, n)) : std::string("-")) + "\n";
    }
    return out;
}

inline void put_bytes(HANDLE out, const std::string& bytes)
{
    DWORD written = 0;
    if (!bytes.empty())
        WriteFile(out, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
}

}  // namespace standin
