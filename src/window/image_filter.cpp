#include "window/image_filter.h"
#include <wchar.h>

// Puts text (cut to at most max characters) and its zero at out + *used.
static void put(wchar_t* out, size_t* used, const wchar_t* text, size_t max)
{
    size_t n = wcslen(text);
    if (n > max)
        n = max;
    wmemcpy(out + *used, text, n);
    *used += n;
    out[(*used)++] = L'\0';
}

void form_image_filter(wchar_t* out, size_t cap, const wchar_t* iso_name, const wchar_t* all_name)
{
    static const wchar_t iso_pattern[] = L"*.iso", all_pattern[] = L"*.*";
    // The patterns, four zeros and the closing one; the rest is for the names.
    size_t fixed = 5 + 3 + 5;
    if (cap < fixed + 2) {
        if (cap > 1)
            out[0] = out[1] = L'\0';
        return;
    }
    size_t name_room = (cap - fixed) / 2;
    size_t used = 0;
    put(out, &used, iso_name, name_room);
    put(out, &used, iso_pattern, 5);
    put(out, &used, all_name, name_room);
    put(out, &used, all_pattern, 3);
    out[used] = L'\0';
}
