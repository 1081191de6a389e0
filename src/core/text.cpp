/*
 * Copies, joins and appends wide text within a given capacity, terminator included.
 */
#include "core/text.h"
#include <wchar.h>

int copy_text(wchar_t* out, size_t cap, const wchar_t* src)
{
    if (cap == 0)
        return 0;
    size_t i = 0;
    for (; src[i] != L'\0'; ++i) {
        // The last place is the terminator's: with cap 4, "abcd" leaves "abc" and returns 0.
        if (i + 1 == cap) {
            out[i] = L'\0';
            return 0;
        }
        out[i] = src[i];
    }
    out[i] = L'\0';
    return 1;
}

int join_path(wchar_t* out, size_t cap, const wchar_t* dir, const wchar_t* relative)
{
    size_t a = wcslen(dir), b = wcslen(relative);
    if (cap == 0 || a + 1 + b + 1 > cap) {
        if (cap > 0)
            out[0] = L'\0';
        return 0;
    }
    wmemcpy(out, dir, a);
    out[a] = L'\\';
    wmemcpy(out + a + 1, relative, b + 1);
    return 1;
}

int append_text(wchar_t* out, size_t cap, size_t* used, const wchar_t* text)
{
    size_t n = wcslen(text);
    // Equality fails too, for want of a terminator: 3 used plus 2 new need cap 6.
    if (*used + n >= cap)
        return 0;
    wmemcpy(out + *used, text, n + 1);
    *used += n;
    return 1;
}
