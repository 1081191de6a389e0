#include "core/program_name.h"

static int is_blank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

int has_arguments(const wchar_t* command_line)
{
    const wchar_t* p = command_line;
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"')
            ++p;
        if (*p)
            ++p;   // the closing quote
    } else {
        while (*p && !is_blank(*p))
            ++p;
    }
    while (is_blank(*p))
        ++p;
    return *p != L'\0';
}
