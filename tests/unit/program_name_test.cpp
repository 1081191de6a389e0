#include "core/program_name.h"
#include <gtest/gtest.h>
#include <string>

namespace {
struct line_case {
    const wchar_t* line;
    int has_arguments;
};
}  // namespace

TEST(ProgramName, ArgumentsAfterTheProgramName)
{
    const line_case cases[] = {
        // Nothing but the program name, with blanks after it or not.
        {L"", 0},
        {L"C:\\x\\Lornvale.exe", 0},
        {L"C:\\x\\Lornvale.exe \t ", 0},
        {L"\"C:\\a b\\Lornvale.exe\"", 0},
        {L"\"C:\\a b\\Lornvale.exe\"   ", 0},
        {L"\"C:\\a b\\Lornvale.exe\"\t", 0},
        // A quoted name with no closing quote runs to the end.
        {L"\"C:\\a b\\Lornvale.exe --batch", 0},
        {L"\"\"", 0},
        // No escapes in the name: a backslash before the quote does not keep it open.
        {L"\"C:\\a b\\\" ", 0},
        // An unquoted name runs to the first blank even through a quote,
        // and ends only at a space or tab.
        {L"C:\\x\"y\\Lornvale.exe", 0},
        {L"C:\\x\\Lornvale.exe\n", 0},
        // Arguments.
        {L"C:\\x\\Lornvale.exe --batch", 1},
        {L"C:\\x\\Lornvale.exe\t--setup", 1},
        {L"\"C:\\a b\\Lornvale.exe\" --batch", 1},
        {L"\"C:\\a b\\Lornvale.exe\" \"\"", 1},
        {L"C:\\x\"y z\\Lornvale.exe\"", 1},
        // Text glued to the closing quote is the first argument: the split
        // gives "C:\a", "b", "--batch".
        {L"\"C:\\a\"b --batch", 1},
        {L"\"C:\\a\"b", 1},
        {L"\"C:\\a b\\Lornvale.exe\"--batch", 1},
        // A blank first: the name is empty and the path is an argument.
        {L" C:\\x\\Lornvale.exe", 1},
        // Only spaces and tabs separate; other white space is an argument.
        {L"\"C:\\a b\\Lornvale.exe\"\n", 1},
        {L"\"C:\\a b\\Lornvale.exe\"\r\n", 1},
    };
    for (const line_case& c : cases) {
        std::wstring line = c.line;
        SCOPED_TRACE(std::string(line.begin(), line.end()));
        EXPECT_EQ(has_arguments(c.line), c.has_arguments);
    }
}
