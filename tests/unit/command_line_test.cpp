/*
 * Checks the command line that format_setup_command_line builds for running setup.py, both as
 * exact text and by taking it apart again. The command_line helper formats with fixed program,
 * script and root paths and turns a refusal into a marker string. The split helper then undoes the
 * quoting by the Windows argument rules, so a test can compare what the script would receive with
 * what was passed in. Further tests pin the longest line accepted and the form of a drive root.
 */
#include "setup/command_line.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Splits a command line as CommandLineToArgvW does for every argument after
// the program name: 2n backslashes before a quote give n and a delimiter,
// 2n+1 give n and a literal quote, other backslashes are literal.
std::vector<std::wstring> split(const std::wstring& line)
{
    // Each turn of the outer loop skips blanks and reads one argument. An argument is stored even
    // when it is empty, so a quoted "" still counts as one.
    std::vector<std::wstring> args;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t'))
            ++i;
        if (i == line.size())
            return args;
        std::wstring arg;
        bool quoted = false;
        // Blanks end an argument only outside quotes; inside them they are ordinary characters.
        while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == L'"') {
                // Half the backslashes survive, and an odd one left over makes the quote literal.
                // Three backslashes and a quote give one backslash and a quote character; two give
                // one backslash and a quote that opens or closes.
                arg.append(backslashes / 2, L'\\');
                if (backslashes % 2) {
                    arg += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    arg += L'"';   // "" inside quotes: a literal quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(backslashes, L'\\');
                if (i < line.size() && backslashes == 0)
                    arg += line[i++];
            }
        }
        args.push_back(arg);
    }
}

// Returns the finished line, or "<too long>" when the formatter reports failure, so tests can
// compare either outcome as a plain string.
std::wstring command_line(const wchar_t* iso, size_t cap = setup_command_line_chars)
{
    std::vector<wchar_t> out(cap);
    if (!format_setup_command_line(out.data(), cap, L"C:\\G\\engine\\python\\python.exe",
                                   L"C:\\G\\engine\\src\\tools\\release\\setup.py", L"C:\\G", iso))
        return L"<too long>";
    return out.data();
}
}  // namespace

// An empty image path leaves out --iso altogether instead of passing an empty argument.
TEST(SetupCommandLine, OrdinaryPathsKeepTheirPlainForm)
{
    EXPECT_EQ(command_line(L""),
              L"\"C:\\G\\engine\\python\\python.exe\" -u -I \"C:\\G\\engine\\src\\tools\\release\\setup.py\" "
              L"--root \"C:\\G\"");
    EXPECT_EQ(command_line(L"D:\\My Images\\lornvale & co!.iso"),
              L"\"C:\\G\\engine\\python\\python.exe\" -u -I \"C:\\G\\engine\\src\\tools\\release\\setup.py\" "
              L"--root \"C:\\G\" --iso \"D:\\My Images\\lornvale & co!.iso\"");
}

TEST(SetupCommandLine, NoPathCanAddSplitOrEndArguments)
{
    const wchar_t* hostile[] = {
        L"D:\\images\\",          // trailing backslash
        L"D:\\images\\\\",        // two of them
        L"D:\\a\"b.iso",          // embedded quote
        L"D:\\a\\\"b.iso",        // backslash before a quote
        L"D:\\a\\\\\"b.iso",      // two backslashes before a quote
        L"\" --root C:\\evil",    // a quote that tries to end the argument
        L"--root",
        L"\\\\server\\share\\x.iso",
        L"a\tb  c",
        L"\"",
        L"\\",
    };
    // Whatever the path holds, the line must split into the same 8 arguments: program, -u, -I,
    // script, --root, its folder, --iso and the path, unchanged. A path that broke out of its
    // quotes would alter the count or a neighbour.
    for (const wchar_t* iso : hostile) {
        std::vector<std::wstring> args = split(command_line(iso));
        ASSERT_EQ(args.size(), 8u) << command_line(iso);
        EXPECT_EQ(args[4], L"--root");
        EXPECT_EQ(args[5], L"C:\\G") << command_line(iso);
        EXPECT_EQ(args[6], L"--iso");
        EXPECT_EQ(args[7], iso) << command_line(iso);
    }
}

TEST(SetupCommandLine, FitsUpTo1623Characters)
{
    // Everything but the path itself: 92 characters without an image plus 9 for the option, its
    // spaces and quotes, so 101. The longest plain path that fits is therefore 1522 characters,
    // and one more is refused.
    size_t base = command_line(L"").size() + wcslen(L" --iso \"\"");
    std::wstring fits(1623 - base, L'i'), too_long(1624 - base, L'i');
    EXPECT_EQ(command_line(fits.c_str()).size(), 1623u);
    EXPECT_EQ(command_line(too_long.c_str()), L"<too long>");
    // Escapes count: 800 quotes need 1600 characters.
    EXPECT_EQ(command_line(std::wstring(800, L'"').c_str()), L"<too long>");
}

// "D:" alone is drive D's current folder; the script must get the root.
TEST(SetupCommandLine, ReleaseAtADriveRootPassesTheRootFolder)
{
    struct root_case {
        const wchar_t* root;
        const wchar_t* passed;
    } cases[] = {
        {L"D:", L"D:\\"},
        {L"z:", L"z:\\"},
        {L"D:\\G", L"D:\\G"},
        {L"\\\\server\\share", L"\\\\server\\share"},
        {L"1:", L"1:"},   // not a drive letter: left as it is
    };
    // Only a letter and a colon alone gain a backslash; longer paths and shares must come through
    // as given.
    for (const root_case& c : cases) {
        wchar_t out[setup_command_line_chars];
        ASSERT_TRUE(format_setup_command_line(out, setup_command_line_chars, L"D:\\engine\\python\\python.exe",
                                              L"D:\\engine\\src\\tools\\release\\setup.py", c.root, L"D:\\a.iso"));
        std::vector<std::wstring> args = split(out);
        ASSERT_EQ(args.size(), 8u);
        EXPECT_EQ(args[5], c.passed);
        EXPECT_EQ(args[7], L"D:\\a.iso");
    }
    wchar_t out[setup_command_line_chars];
    format_setup_command_line(out, setup_command_line_chars, L"D:\\engine\\python\\python.exe",
                              L"D:\\engine\\src\\tools\\release\\setup.py", L"D:", L"");
    // The root's backslash is doubled because it stands right before the closing quote; a single
    // one would make that quote literal and the argument would run on. Splitting turns the pair
    // back into D:\.
    EXPECT_EQ(std::wstring(out), L"\"D:\\engine\\python\\python.exe\" -u -I \"D:\\engine\\src\\tools\\release\\setup.py\" "
                                 L"--root \"D:\\\\\"");
}
