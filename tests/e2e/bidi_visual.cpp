#include "e2e/bidi_visual.h"
#include "e2e/harness.h"
#include "e2e/ui_driver.h"
#include <stdio.h>

namespace e2e {

// The Unix path of a file of ours, for the Unix program.
static std::string unix_path(const std::wstring& path)
{
    typedef char*(CDECL * to_unix)(const wchar_t*);
    to_unix convert = (to_unix)(void (*)())GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    char* unix_name = convert ? convert(path.c_str()) : nullptr;
    std::string out = unix_name ? unix_name : "";
    if (unix_name)
        HeapFree(GetProcessHeap(), 0, unix_name);
    return out;
}

// The visual order of each line of text (a paragraph each), in a paragraph
// of the given direction; empty when the algorithm could not be run.
std::wstring visual(const std::wstring& text, bool rtl)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::wstring in = std::wstring(folder) + L"lv-bidi-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    std::wstring out = in + L".visual";
    DeleteFileW(out.c_str());
    std::string bytes = utf8(text);
    FILE* f = _wfopen(in.c_str(), L"wb");
    if (!f)
        return L"";
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    std::wstring command =
        L"/usr/bin/python3 -c \"import sys, pyfribidi; d = pyfribidi.RTL if sys.argv[3] == 'rtl' else pyfribidi.LTR; "
        L"t = open(sys.argv[1], encoding='utf-8').read().split('\\n'); "
        L"open(sys.argv[2], 'w', encoding='utf-8').write('\\n'.join(pyfribidi.log2vis(p, d, clean=True) for p in t))\" " +
        wide(unix_path(in)) + L" " + wide(unix_path(out)) + (rtl ? L" rtl" : L" ltr");
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return L"";
    WaitForSingleObject(pi.hProcess, 30000);   // the Unix program's status does not come through
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::string shown;
    wait_until([&] {
        FILE* r = _wfopen(out.c_str(), L"rb");
        if (!r)
            return false;
        char buffer[4096];
        size_t n;
        shown.clear();
        while ((n = fread(buffer, 1, sizeof buffer, r)) > 0)
            shown.append(buffer, n);
        fclose(r);
        return true;
    }, 10000);
    DeleteFileW(in.c_str());
    DeleteFileW(out.c_str());
    return wide(shown);
}

// Whether text, read right to left, shows value as a left-to-right line of
// its own would.
::testing::AssertionResult keeps_order(const std::wstring& text, const std::wstring& value)
{
    std::wstring shown = visual(text, true), wanted = visual(value, false);
    if (wanted.empty())
        return ::testing::AssertionFailure() << "the bidirectional algorithm could not be run (python3-pyfribidi)";
    if (shown.find(wanted) != std::wstring::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << utf8(value) << " shows as: " << utf8(shown);
}

}  // namespace e2e
