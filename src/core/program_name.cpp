/*
 * Steps over the program name and the blanks behind it; has_arguments only asks whether anything
 * is left.
 */
#include "core/program_name.h"

static int is_blank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

const wchar_t* after_program_name(const wchar_t* command_line)
{
    const wchar_t* p = command_line;
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"')
            ++p;
        // With no closing quote p already stands on the terminator and must not pass it.
        if (*p)
            ++p;   // the closing quote
    } else {
        while (*p && !is_blank(*p))
            ++p;
    }
    while (is_blank(*p))
        ++p;
    return p;
}

int has_arguments(const wchar_t* command_line)
{
    return *after_program_name(command_line) != L'\0';
}
