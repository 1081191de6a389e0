/*
 * Turns a 64-bit token into two texts, a command line and a section name, and reads the token back
 * from a command line. Both texts get their digits from one helper, so equal tokens give equal
 * names. The reader accepts just the spelling the formatter produces, apart from blanks at the
 * end.
 */
#include "settings/probe_request.h"
#include "core/program_name.h"
#include "core/text.h"
#include <wchar.h>

static const wchar_t probe_switch[] = L"--vulkan-check ";

// The token as exactly probe_token_digits lower-case hex digits.
static void token_digits(wchar_t (&out)[probe_token_digits + 1], uint64_t token)
{
    // Filled from the right, lowest four bits first, so small tokens keep leading zeros: 0x2a ends
    // in "2a" after fourteen zeros.
    for (int i = probe_token_digits - 1; i >= 0; --i, token >>= 4)
        out[i] = L"0123456789abcdef"[token & 15];
    out[probe_token_digits] = L'\0';
}

int format_probe_command_line(wchar_t* out, size_t cap, const wchar_t* exe, uint64_t token)
{
    if (cap == 0)
        return 0;
    wchar_t digits[probe_token_digits + 1];
    token_digits(digits, token);
    size_t used = 0;
    // A quote inside exe would end the quoted program name early.
    if (wcschr(exe, L'"') || !append_text(out, cap, &used, L"\"") || !append_text(out, cap, &used, exe)
        || !append_text(out, cap, &used, L"\" ") || !append_text(out, cap, &used, probe_switch)
        || !append_text(out, cap, &used, digits)) {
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
    // Without the terminator, but with the switch's trailing space.
    size_t switch_length = sizeof probe_switch / sizeof probe_switch[0] - 1;
    if (wcsncmp(p, probe_switch, switch_length) != 0)
        return 0;
    p += switch_length;
    uint64_t value = 0;
    for (int i = 0; i < probe_token_digits; ++i, ++p) {
        int digit = hex_digit(*p);
        // The terminator is no hex digit either, so a short token stops here.
        if (digit < 0)
            return 0;
        value = (value << 4) | (uint64_t)digit;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    // A seventeenth digit ends up here and is refused.
    if (*p != L'\0')
        return 0;
    *token = value;
    return 1;
}

int probe_section_name(wchar_t* out, size_t cap, uint64_t token)
{
    if (cap == 0)
        return 0;
    wchar_t digits[probe_token_digits + 1];
    token_digits(digits, token);
    size_t used = 0;
    out[0] = L'\0';
    return append_text(out, cap, &used, L"Local\\Lornvale-vulkan-check-") && append_text(out, cap, &used, digits);
}
