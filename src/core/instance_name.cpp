/*
 * Hashes a folder path and appends the hash, as 16 hex digits, to a fixed prefix. The hash is
 * case-sensitive, so paths must be folded alike beforehand to give the same name.
 */
#include "core/instance_name.h"
#include <stdint.h>

static const wchar_t prefix[] = L"Local\\Lornvale Dizido launcher ";

void instance_object_name(const wchar_t* folded_folder, wchar_t* out)
{
    // FNV-1a over the UTF-16 units.
    uint64_t hash = 14695981039346656037ull;
    for (const wchar_t* p = folded_folder; *p; ++p) {
        hash ^= (uint16_t)*p;
        hash *= 1099511628211ull;
    }
    size_t n = 0;
    for (const wchar_t* p = prefix; *p; ++p)
        out[n++] = *p;
    static const char digits[] = "0123456789abcdef";
    // The highest four bits come first and leading zeros stay, so the length is constant.
    for (int shift = 60; shift >= 0; shift -= 4)
        out[n++] = (wchar_t)digits[(hash >> shift) & 0xF];
    out[n] = L'\0';
    static_assert(sizeof prefix / sizeof prefix[0] - 1 + 16 < instance_name_chars, "the name fits");
}

void fold_ascii_upper(wchar_t* text)
{
    for (; *text; ++text)
        if (*text >= L'a' && *text <= L'z')
            *text = (wchar_t)(*text - L'a' + L'A');
}
