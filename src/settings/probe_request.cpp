#include "settings/probe_request.h"
#include "core/program_name.h"
#include <stdio.h>
#include <wchar.h>

static const wchar_t probe_switch[] = L"--vulkan-check ";

int format_probe_command_line(wchar_t* out, size_t cap, const wchar_t* exe, uint64_t token)
{
    if (cap == 0)
        return 0;
    int n = wcschr(exe, L'"') ? -1
                              : swprintf(out, cap, L"\"%ls\" %ls%016llx", exe, probe_switch, (unsigned long long)token);
    if (n < 0 || (size_t)n >= cap) {
        out[0] = L'\0';
        return 0;
    }
    return 1;
}

static int hex_digit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

int read_probe_switch(const wchar_t* command_line, uint64_t* token)
{
    const wchar_t* p = after_program_name(command_line);
    size_t switch_length = sizeof probe_switch / sizeof probe_switch[0] - 1;
    if (wcsncmp(p, probe_switch, switch_length) != 0)
        return 0;
    p += switch_length;
    uint64_t value = 0;
    for (int i = 0; i < probe_token_digits; ++i, ++p) {
        int digit = hex_digit(*p);
        if (digit < 0)
            return 0;
        value = (value << 4) | (uint64_t)digit;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    if (*p != L'\0')
        return 0;
    *token = value;
    return 1;
}

int probe_section_name(wchar_t* out, size_t cap, uint64_t token)
{
    int n = swprintf(out, cap, L"Local\\Lornvale-vulkan-check-%016llx", (unsigned long long)token);
    return n >= 0 && (size_t)n < cap;
}
