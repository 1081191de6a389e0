// Which pad recordings are old: the table takes exactly the folders with
// names of 15 characters while it has room, sorts them oldest first and
// leaves the newest 20 out of the count to delete.
// Input: entries separated by zero units, UTF-16; an entry's first unit says
// whether it is a folder (odd) and the rest is its name.
#include "fuzz_support.h"
#include "game/recording_pruning.h"
#include <wchar.h>
#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<recording_names> table(new recording_names);
    table->count = 0;
    std::vector<std::wstring> taken;
    for (const std::wstring& entry : split_at_zero(utf16_units(data, size))) {
        if (entry.empty())
            continue;
        int folder = entry[0] & 1;
        std::wstring name = entry.substr(1);
        std::unique_ptr<wchar_t[]> exact(new wchar_t[name.size() + 1]);
        wmemcpy(exact.get(), name.c_str(), name.size() + 1);
        bool want = folder && name.size() == recording_name_chars && taken.size() < recording_names_max;
        FUZZ_CHECK(gather_recording(table.get(), exact.get(), folder) == (want ? 1 : 0));
        if (want)
            taken.push_back(name);
        FUZZ_CHECK(table->count == (int)taken.size());
    }
    int old = sort_old_recordings(table.get());
    FUZZ_CHECK(old == std::max(0, (int)taken.size() - recordings_kept));
    // The same names, oldest first in plain character order.
    std::sort(taken.begin(), taken.end());
    for (int i = 0; i < table->count; ++i)
        FUZZ_CHECK(table->names[i] == taken[(size_t)i]);
    return 0;
}
