// The marks are the embeddings of the Unicode bidirectional algorithm (LRE,
// RLE and PDF), not its isolates (LRI ... PDI). The texts are drawn by
// Windows' own text paths (the static and button controls, the message box,
// the caption and the taskbar, the common dialog, the shell's log-off
// screen), all of which implement the embeddings, part of the algorithm
// since its first version and on the "Insert Unicode control character"
// menu of Windows' own edit controls. The isolates came with Unicode 6.3,
// and Windows does not document them for its GDI and Uniscribe text paths;
// where they are unknown they protect nothing. An embedding also shows the
// same under every version of the algorithm. Its one difference from an
// isolate, that text around it of the same direction joins it (a product
// name before the version), reads as one value in both directions.
#include "lang/directional_text.h"

namespace {

enum strength { no_strength, strong_ltr, strong_rtl };

// The strong direction of a character, by Unicode's ranges of scripts:
// right to left for Hebrew, Arabic, Syriac, Thaana, N'Ko and the others of
// U+0590..U+08FF and their presentation forms and supplementary ranges
// (their digits and combining marks have none); no strength for the
// digits, punctuation, symbols, combining marks and spaces; left to right
// for every other letter.
strength strength_of(unsigned long c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return strong_ltr;
    if (c < 0xC0)
        return c == 0xAA || c == 0xB5 || c == 0xBA ? strong_ltr : no_strength;
    if (c == 0xD7 || c == 0xF7)
        return no_strength;
    if (c == 0x200E)
        return strong_ltr;   // left-to-right mark
    if (c == 0x200F)
        return strong_rtl;   // right-to-left mark
    if (c >= 0x0590 && c <= 0x08FF) {
        bool digit = (c >= 0x0660 && c <= 0x066C) || (c >= 0x06F0 && c <= 0x06F9) || (c >= 0x0600 && c <= 0x0605);
        bool mark = (c >= 0x0591 && c <= 0x05C7 && c != 0x05BE && c != 0x05C0 && c != 0x05C3 && c != 0x05C6) ||
                    (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
                    (c >= 0x06D6 && c <= 0x06ED && c != 0x06DD && c != 0x06E5 && c != 0x06E6);
        return digit || mark ? no_strength : strong_rtl;
    }
    if ((c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE) || (c >= 0x10800 && c <= 0x10FFF) ||
        (c >= 0x1E800 && c <= 0x1EFFF))
        return strong_rtl;
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x3004) ||
        (c >= 0x3008 && c <= 0x3020) || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFE00 && c <= 0xFE6F) ||
        (c >= 0xFF00 && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65) ||
        (c >= 0xFFF0 && c <= 0xFFFF))
        return no_strength;
    return strong_ltr;
}

// The character at text (a pair of surrogates as one, where wchar_t is
// UTF-16) and how many units it takes.
unsigned long char_at(const wchar_t* text, int* units)
{
    unsigned long c = (unsigned long)text[0];
    *units = 1;
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
        *units = 2;
        return 0x10000 + ((c - 0xD800) << 10) + ((unsigned long)text[1] - 0xDC00);
    }
    return c;
}

// What ends a paragraph for the bidirectional algorithm, and with it every
// embedding: a line feed, a carriage return, a paragraph separator.
bool ends_paragraph(wchar_t c)
{
    return c == L'\n' || c == L'\r' || c == 0x1C || c == 0x1D || c == 0x1E || c == 0x85 || c == 0x2029;
}

bool opens_embedding(wchar_t c)
{
    return c == mark_lre || c == mark_rle || c == mark_lro || c == mark_rlo;
}

bool opens_isolate(wchar_t c)
{
    return c == mark_lri || c == mark_rli || c == mark_fsi;
}

// The first strong direction of text up to its line end, skipping what an
// isolate holds.
strength first_strength(const wchar_t* text)
{
    int isolated = 0;
    for (const wchar_t* p = text; *p && !ends_paragraph(*p);) {
        if (opens_isolate(*p))
            ++isolated;
        else if (*p == mark_pdi && isolated > 0)
            --isolated;
        int units = 1;
        strength s = isolated ? no_strength : strength_of(char_at(p, &units));
        if (s != no_strength)
            return s;
        p += units;
    }
    return no_strength;
}

enum { max_open = 64 };   // marks open at once; the algorithm itself stops at 125

// The text being formed. Room is kept for the closer of every open mark and
// the terminator, so that a text cut for want of room still ends balanced.
struct writer {
    wchar_t* out;
    size_t cap;
    size_t used;
    wchar_t closer[max_open];   // PDF or PDI for each open mark, innermost last
    int depth;
    bool full;
    unsigned flags;
    bool whole_waiting;   // the line's right-to-left embedding is still to be opened
};

bool fits(const writer& w, size_t n)
{
    return w.used + n + (size_t)w.depth + 1 <= w.cap;
}

void close_to(writer& w, int depth)
{
    while (w.depth > depth)
        w.out[w.used++] = w.closer[--w.depth];
}

bool open_mark(writer& w, wchar_t mark, wchar_t closer)
{
    if (w.full || w.depth == max_open || !fits(w, 2)) {
        w.full = w.full || w.depth < max_open;
        return false;
    }
    w.out[w.used++] = mark;
    w.closer[w.depth++] = closer;
    return true;
}

// Opens the line's right-to-left embedding before its first character.
bool open_whole(writer& w)
{
    if (w.whole_waiting) {
        if (!open_mark(w, mark_rle, mark_pdf))
            return false;
        w.whole_waiting = false;
    }
    return true;
}

bool put(writer& w, wchar_t c)
{
    if (w.full || !open_whole(w) || !fits(w, 1)) {
        w.full = true;
        return false;
    }
    w.out[w.used++] = c;
    return true;
}

// A line end: every mark ends with the paragraph, and the next line opens
// its own.
bool end_line(writer& w, wchar_t c)
{
    close_to(w, 0);
    if (!fits(w, 1)) {
        w.full = true;
        return false;
    }
    w.out[w.used++] = c;
    w.whole_waiting = (w.flags & embed_whole_rtl) != 0;
    return true;
}

// One inserted value, each of its lines in an embedding of its direction,
// its own marks kept inside it.
bool put_value(writer& w, const wchar_t* value)
{
    if (!(w.flags & embed_values)) {
        for (const wchar_t* p = value; *p; ++p)
            if (!(ends_paragraph(*p) ? end_line(w, *p) : put(w, *p)))
                return false;
        return true;
    }
    int outside = w.depth;   // the marks around the value's line
    int inside = -1;         // the depth of the value's line embedding, once open
    for (const wchar_t* p = value; *p; ++p) {
        wchar_t c = *p;
        if (ends_paragraph(c)) {
            if (!end_line(w, c))
                return false;
            outside = 0;
            inside = -1;
            continue;
        }
        if (inside < 0) {
            wchar_t mark = first_strength(p) == strong_rtl ? mark_rle : mark_lre;
            if (!open_whole(w))
                return false;
            outside = w.depth;
            if (!open_mark(w, mark, mark_pdf))
                return false;
            inside = w.depth;
        }
        if (opens_embedding(c) || opens_isolate(c)) {
            if (!open_mark(w, c, opens_isolate(c) ? mark_pdi : mark_pdf) && w.full)
                return false;   // past max_open the start is dropped, as its end will be
        } else if (c == mark_pdf) {
            if (w.depth > inside && w.closer[w.depth - 1] == mark_pdf)
                close_to(w, w.depth - 1);   // else unmatched inside the value: dropped
        } else if (c == mark_pdi) {
            int at = w.depth;
            while (at > inside && w.closer[at - 1] != mark_pdi)
                --at;
            if (at > inside)
                close_to(w, at - 1);   // the isolate and what opened inside it
        } else if (!put(w, c)) {
            return false;
        }
    }
    close_to(w, outside);
    return true;
}

// A number in decimal or lower-case hexadecimal.
void form_number(wchar_t* out, unsigned long value, unsigned base, bool negative)
{
    wchar_t digits[24];
    int n = 0;
    do {
        digits[n++] = L"0123456789abcdef"[value % base];
        value /= base;
    } while (value);
    int at = 0;
    if (negative)
        out[at++] = L'-';
    while (n)
        out[at++] = digits[--n];
    out[at] = L'\0';
}

}  // namespace

int starts_right_to_left(const wchar_t* text)
{
    return first_strength(text) == strong_rtl;
}

int format_directional_v(wchar_t* out, size_t cap, unsigned flags, const wchar_t* format, va_list args)
{
    if (cap == 0)
        return 0;
    writer w = {};
    w.out = out;
    w.cap = cap;
    w.flags = flags;
    w.whole_waiting = (flags & embed_whole_rtl) != 0;
    for (const wchar_t* p = format; *p && !w.full; ++p) {
        wchar_t number[32];
        const wchar_t* value = nullptr;
        if (*p == L'%' && p[1] == L'%') {
            put(w, L'%');
            ++p;
            continue;
        }
        if (*p == L'%' && p[1] == L'l' && (p[2] == L's' || p[2] == L'u' || p[2] == L'x')) {
            if (p[2] == L's') {
                value = va_arg(args, const wchar_t*);
                if (!value)
                    value = L"";
            } else {
                form_number(number, va_arg(args, unsigned long), p[2] == L'x' ? 16 : 10, false);
                value = number;
            }
            p += 2;
        } else if (*p == L'%' && (p[1] == L'd' || p[1] == L'u')) {
            if (p[1] == L'd') {
                int n = va_arg(args, int);
                form_number(number, n < 0 ? 0ul - (unsigned long)n : (unsigned long)n, 10, n < 0);
            } else {
                form_number(number, va_arg(args, unsigned), 10, false);
            }
            value = number;
            ++p;
        }
        if (value)
            put_value(w, value);
        else if (ends_paragraph(*p))
            end_line(w, *p);
        else
            put(w, *p);
    }
    close_to(w, 0);
    out[w.used] = L'\0';
    return !w.full;
}

int format_directional(wchar_t* out, size_t cap, unsigned flags, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int fit = format_directional_v(out, cap, flags, format, args);
    va_end(args);
    return fit;
}
