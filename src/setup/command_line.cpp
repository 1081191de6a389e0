/*
 * Builds a command line one character at a time through append_char, which does the bounds check
 * and keeps the text terminated. The quoting function and the plain one share the same used count,
 * so pieces follow each other, and the first that does not fit stops the chain.
 */
#include "setup/command_line.h"
#include <wchar.h>

static int append_char(wchar_t* out, size_t cap, size_t* used, wchar_t c)
{
    // One place stays free for the terminator: a cap of 4 takes three characters.
    if (*used + 1 >= cap)
        return 0;
    out[(*used)++] = c;
    out[*used] = L'\0';
    return 1;
}

static int append_chars(wchar_t* out, size_t cap, size_t* used, wchar_t c, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!append_char(out, cap, used, c))
            return 0;
    return 1;
}

static int append_plain(wchar_t* out, size_t cap, size_t* used, const wchar_t* text)
{
    for (; *text; ++text)
        if (!append_char(out, cap, used, *text))
            return 0;
    return 1;
}

int append_quoted_argument(wchar_t* out, size_t cap, size_t* used, const wchar_t* arg)
{
    if (!append_char(out, cap, used, L'"'))
        return 0;
    for (const wchar_t* p = arg;;) {
        // Backslashes are counted first, since their meaning depends on the character after the
        // run.
        size_t backslashes = 0;
        while (*p == L'\\') {
            ++backslashes;
            ++p;
        }
        if (*p == L'\0') {
            // Before the closing quote every backslash must be doubled.
            return append_chars(out, cap, used, L'\\', backslashes * 2) && append_char(out, cap, used, L'"');
        }
        if (*p == L'"') {
            // Doubled backslashes stand for themselves and the extra one escapes the quote: a\"b
            // is written a\\\"b.
            if (!append_chars(out, cap, used, L'\\', backslashes * 2 + 1) || !append_char(out, cap, used, L'"'))
                return 0;
        } else {
            // Before any other character backslashes are literal, so C:\x stays as it is.
            if (!append_chars(out, cap, used, L'\\', backslashes) || !append_char(out, cap, used, *p))
                return 0;
        }
        ++p;
    }
}

static int is_bare_drive(const wchar_t* path)
{
    // Setting this bit lowers A to Z. An empty path gives a space here, so path[1] is not read.
    wchar_t letter = path[0] | 0x20;
    return letter >= L'a' && letter <= L'z' && path[1] == L':' && path[2] == L'\0';
}

int format_setup_command_line(wchar_t* out, size_t cap, const wchar_t* python, const wchar_t* script,
                              const wchar_t* root, const wchar_t* iso)
{
    if (cap == 0)
        return 0;
    size_t used = 0;
    out[0] = L'\0';
    // A release at a drive's root has the folder "D:", which names the
    // current folder of drive D: (the engine folder, where the script runs).
    wchar_t drive_root[4] = {};
    // root points into drive_root from here on, so the array has to outlive this block.
    if (is_bare_drive(root)) {
        drive_root[0] = root[0];
        drive_root[1] = L':';
        drive_root[2] = L'\\';
        root = drive_root;
    }
    int fit = append_quoted_argument(out, cap, &used, python) && append_plain(out, cap, &used, L" -u -I ")
              && append_quoted_argument(out, cap, &used, script) && append_plain(out, cap, &used, L" --root ")
              && append_quoted_argument(out, cap, &used, root);
    if (fit && iso[0] != L'\0')
        fit = append_plain(out, cap, &used, L" --iso ") && append_quoted_argument(out, cap, &used, iso);
    // A partial line could still run with arguments missing, so it is emptied.
    if (!fit)
        out[0] = L'\0';
    return fit;
}
