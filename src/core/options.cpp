/*
 * Fills launcher_options in one pass over the arguments. A named --iso value and a bare image path
 * both go through take_iso, so the later one wins. Nothing is cleared first, so out must come in
 * zeroed.
 */
#include "core/options.h"
#include "core/text.h"
#include <string.h>
#include <wchar.h>

static int ends_in_iso(const wchar_t* a)
{
    size_t n = wcslen(a);
    // The length is tested first, so a[n - 4] never reads before the start.
    if (n < 4 || a[n - 4] != L'.')
        return 0;
    const wchar_t* ext = a + n - 3;
    // Setting bit 0x20 folds ASCII capitals: 'I' (0x49) becomes 'i' (0x69).
    return (ext[0] | 0x20) == L'i' && (ext[1] | 0x20) == L's' && (ext[2] | 0x20) == L'o';
}

static void take_iso(launcher_options* out, const wchar_t* path)
{
    // A cut path would name another file.
    out->iso_path_too_long = !copy_text(out->iso_path, options_iso_path_chars, path);
    if (out->iso_path_too_long)
        out->iso_path[0] = L'\0';
    // Set for a refused path too, which leaves setup forced with iso_path empty.
    out->force_setup = 1;
}

void parse_options(int argc, wchar_t* const* argv, launcher_options* out, file_exists_fn file_exists)
{
    for (int i = 1; i < argc; ++i) {
        const wchar_t* a = argv[i];
        if (wcscmp(a, L"--batch") == 0) {
            out->batch = 1;
        } else if (wcscmp(a, L"--no-start") == 0) {
            out->no_start = 1;
        } else if (wcscmp(a, L"--setup") == 0) {
            out->force_setup = 1;
        } else if (wcscmp(a, L"--iso") == 0) {
            if (i + 1 >= argc)
                return;
            take_iso(out, argv[i + 1]);
            // Steps over the value, so that one spelled like an option is not read again as one.
            ++i;
        } else if (wcscmp(a, L"--language") == 0) {
            if (i + 1 >= argc)
                return;
            out->language_given = 1;
            if (!copy_text(out->language, options_language_chars, argv[i + 1]))
                out->language[0] = L'\0';
            ++i;
        } else if (file_exists && wcslen(a) < options_iso_path_chars && ends_in_iso(a) && file_exists(a)) {
            // A longer path is no disc image of ours: an argument like any other.
            take_iso(out, a);
        }
    }
}
