#include "core/options.h"
#include "core/text.h"
#include <string.h>
#include <wchar.h>

void parse_options(int argc, wchar_t* const* argv, launcher_options* out)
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
            copy_text(out->iso_path, options_iso_path_chars, argv[i + 1]);  // longer values are cut by design
            out->force_setup = 1;
            ++i;
        }
    }
}
