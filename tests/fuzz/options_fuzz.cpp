// The launcher's options: any argument list, any answers of the file check.
// Input: one byte whose bit i%8 says whether the file named by argument i
// exists, then UTF-16 units: the arguments after the program name, separated
// by zero units. U+FDD0 and a unit n in an argument stand for the unit
// before them (or "x") n times, so that short inputs reach arguments past
// the 32767 characters a command line holds.
#include "argv_split.h"
#include "fuzz_support.h"
#include "core/options.h"
#include "setup/command_line.h"
#include <string.h>
#include <wchar.h>
#include <algorithm>
#include <memory>
#include <set>

namespace {
std::set<std::wstring> existing;     // the files the check finds
std::vector<std::wstring> checked;   // what it was asked, in order

int exists(const wchar_t* path)
{
    checked.push_back(path);
    return existing.count(path) != 0;
}

// The arguments with their repeats written out; each at most
// longest_argument characters, all at most all_arguments.
const wchar_t repeat_mark = 0xFDD0;
const size_t longest_argument = 40000, all_arguments = 200000;
std::vector<std::wstring> expand_repeats(const std::vector<std::wstring>& args)
{
    std::vector<std::wstring> out;
    size_t budget = all_arguments;
    for (const std::wstring& a : args) {
        std::wstring e;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] == repeat_mark && i + 1 < a.size()) {
                size_t room = std::min(longest_argument - std::min(longest_argument, e.size()), budget);
                size_t n = std::min((size_t)a[++i], room);
                e.append(n, e.empty() ? L'x' : e.back());
                budget -= n;
            } else {
                e += a[i];
            }
        }
        out.push_back(e);
    }
    return out;
}

bool iso_name(const std::wstring& a)
{
    if (a.size() < 4)
        return false;
    std::wstring ext = a.substr(a.size() - 4);
    for (wchar_t& c : ext)
        if (c >= L'A' && c <= L'Z')
            c = (wchar_t)(c + 32);
    return ext == L".iso";
}

// Each argument in a heap block of its own size, so that reading past its
// end is caught; argv[0] is the program.
struct arg_list {
    std::vector<std::unique_ptr<wchar_t[]>> blocks;
    std::vector<wchar_t*> argv;

    explicit arg_list(const std::vector<std::wstring>& args)
    {
        for (const std::wstring& a : args) {
            blocks.emplace_back(new wchar_t[a.size() + 1]);
            wmemcpy(blocks.back().get(), a.c_str(), a.size() + 1);
            argv.push_back(blocks.back().get());
        }
    }
};

launcher_options parse(const std::vector<std::wstring>& args, file_exists_fn check)
{
    arg_list list(args);
    launcher_options o;
    memset(&o, 0, sizeof o);
    parse_options((int)list.argv.size(), list.argv.data(), &o, check);
    return o;
}

bool same(const launcher_options& a, const launcher_options& b)
{
    return a.batch == b.batch && a.no_start == b.no_start && a.force_setup == b.force_setup
           && wcscmp(a.iso_path, b.iso_path) == 0 && a.language_given == b.language_given
           && wcscmp(a.language, b.language) == 0;
}

int never(const wchar_t*)
{
    return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    unsigned found = data[0];
    std::vector<std::wstring> args = expand_repeats(split_at_zero(utf16_units(data + 1, size - 1)));
    args.insert(args.begin(), L"Lornvale.exe");
    existing.clear();
    checked.clear();
    for (size_t i = 1; i < args.size(); ++i)
        if (found >> (i % 8) & 1)
            existing.insert(args[i]);

    launcher_options o = parse(args, exists);

    // What the arguments ask for, read left to right: "--iso" takes the
    // next argument as it is, whole or not at all (and "--language" its tag, whole or none); a bare disc image counts only when the check
    // finds it, and only whole.
    launcher_options want;
    memset(&want, 0, sizeof want);
    std::wstring iso, language;
    std::vector<std::wstring> should_check;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        if (a == L"--batch") {
            want.batch = 1;
        } else if (a == L"--no-start") {
            want.no_start = 1;
        } else if (a == L"--setup") {
            want.force_setup = 1;
        } else if (a == L"--iso") {
            if (i + 1 == args.size())
                break;
            const std::wstring& value = args[++i];
            iso = value.size() < options_iso_path_chars ? value : std::wstring();   // whole, or refused
            want.force_setup = 1;
        } else if (a == L"--language") {
            if (i + 1 == args.size())
                break;
            const std::wstring& value = args[++i];
            language = value.size() < options_language_chars ? value : std::wstring();   // whole, or no tag
            want.language_given = 1;
        } else if (iso_name(a) && a.size() < options_iso_path_chars) {
            should_check.push_back(a);
            if (existing.count(a)) {
                iso = a;
                want.force_setup = 1;
            }
        }
    }
    FUZZ_CHECK(wmemchr(o.iso_path, L'\0', options_iso_path_chars) != nullptr);
    FUZZ_CHECK(o.batch == want.batch && o.no_start == want.no_start && o.force_setup == want.force_setup);
    FUZZ_CHECK(std::wstring(o.iso_path) == iso);
    FUZZ_CHECK(wmemchr(o.language, L'\0', options_language_chars) != nullptr);
    FUZZ_CHECK(o.language_given == want.language_given && std::wstring(o.language) == language);
    // The file system is asked about bare disc image names only: never about
    // an option, a value of "--iso", or a name too long to take whole.
    FUZZ_CHECK(checked == should_check);

    // Without a check, or one that finds nothing, no bare name counts.
    launcher_options blind = parse(args, nullptr);
    FUZZ_CHECK(same(blind, parse(args, never)));
    if (should_check.empty() || std::none_of(should_check.begin(), should_check.end(),
                                             [](const std::wstring& a) { return existing.count(a) != 0; }))
        FUZZ_CHECK(same(blind, o));

    // The same arguments through a command line, as a shortcut or another
    // program would pass them: quoted, then split by the shell's rule.
    std::unique_ptr<wchar_t[]> line(new wchar_t[setup_command_line_chars]);
    line[0] = L'\0';
    size_t used = 0;
    int fit = 1;
    for (size_t i = 0; i < args.size() && fit; ++i) {
        if (i > 0 && !(fit = used + 1 < setup_command_line_chars))
            break;
        if (i > 0) {
            line[used++] = L' ';
            line[used] = L'\0';
        }
        fit = append_quoted_argument(line.get(), setup_command_line_chars, &used, args[i].c_str());
    }
    if (fit) {
        std::vector<std::wstring> again = split_command_line(line.get(), split_rule::shell);
        FUZZ_CHECK(again == args);
        checked.clear();
        FUZZ_CHECK(same(parse(again, exists), o));
    }
    return 0;
}
