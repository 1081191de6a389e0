// Quoting the setup script's arguments: any wide text comes back as the same
// argument when the command line is split by the platform's rules.
// Input: two bytes of buffer size, then UTF-16 units: python, script, root
// and disc image path, separated by zero units.
#include "argv_split.h"
#include "fuzz_support.h"
#include "setup/command_line.h"
#include <wchar.h>
#include <memory>

namespace {
// The quoted form by the rule: backslashes doubled before a quote and before
// the closing quote, each quote escaped.
std::wstring quoted(const std::wstring& arg)
{
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        out += c;
        backslashes = 0;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

std::unique_ptr<wchar_t[]> exact(const std::wstring& s)
{
    std::unique_ptr<wchar_t[]> copy(new wchar_t[s.size() + 1]);
    wmemcpy(copy.get(), s.c_str(), s.size() + 1);
    return copy;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t cap = (data[0] | data[1] << 8) % (setup_command_line_chars + 64);
    std::vector<std::wstring> parts = split_at_zero(utf16_units(data + 2, size - 2));
    parts.resize(std::max<size_t>(parts.size(), 4));
    // The interpreter's path is a Windows file path: no quote in it, and it
    // names a file, so it does not end in a backslash.
    std::wstring python;
    for (wchar_t c : parts[0])
        if (c != L'"')
            python += c;
    if (!python.empty() && python.back() == L'\\')
        python += L'x';
    const std::wstring &script = parts[1], &root = parts[2], &iso = parts[3];

    // One argument into a buffer of any size: all of it, or a prefix and a refusal.
    for (const std::wstring& arg : {script, iso}) {
        std::wstring want = quoted(arg);
        std::unique_ptr<wchar_t[]> out(new wchar_t[cap + 1]);
        out[0] = L'\0';
        size_t used = 0;
        int fit = append_quoted_argument(out.get(), cap, &used, exact(arg).get());
        FUZZ_CHECK(fit == (want.size() < cap));
        if (cap > 0) {
            FUZZ_CHECK(wmemchr(out.get(), L'\0', cap) != nullptr);
            std::wstring got = out.get();
            FUZZ_CHECK(got.size() == used);
            FUZZ_CHECK(fit ? got == want : want.compare(0, got.size(), got) == 0);
        }
    }

    // The whole command line, split again by both rules. A bare drive ("D:")
    // goes to the script as that drive's root ("D:\\").
    bool bare_drive = root.size() == 2 && root[1] == L':' && ((root[0] | 0x20) >= L'a' && (root[0] | 0x20) <= L'z');
    std::wstring root_arg = bare_drive ? root + L"\\" : root;
    std::vector<std::wstring> want = {python, L"-u", L"-I", script, L"--root", root_arg};
    if (!iso.empty()) {
        want.push_back(L"--iso");
        want.push_back(iso);
    }
    size_t length = quoted(python).size() + 7 + quoted(script).size() + 8 + quoted(root_arg).size()
                    + (iso.empty() ? 0 : 7 + quoted(iso).size());
    for (size_t c : {cap, (size_t)setup_command_line_chars}) {
        std::unique_ptr<wchar_t[]> out(new wchar_t[c + 1]);
        int fit = format_setup_command_line(out.get(), c, exact(python).get(), exact(script).get(),
                                            exact(root).get(), exact(iso).get());
        FUZZ_CHECK(fit == (length < c));
        if (c == 0)
            continue;
        std::wstring line = out.get();
        if (!fit) {
            FUZZ_CHECK(line.empty());
            continue;
        }
        FUZZ_CHECK(line.size() == length);
        FUZZ_CHECK(split_command_line(line, split_rule::shell) == want);
        FUZZ_CHECK(split_command_line(line, split_rule::runtime) == want);
    }
    return 0;
}
