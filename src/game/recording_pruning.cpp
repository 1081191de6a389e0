/*
 * Gathers names into the caller's table, whose count must start at 0, then sorts them so the
 * surplus comes first.
 */
#include "game/recording_pruning.h"
#include <stdlib.h>
#include <wchar.h>

int gather_recording(recording_names* table, const wchar_t* name, int is_folder)
{
    if (!is_folder || table->count >= recording_names_max)
        return 0;
    if (wcslen(name) != recording_name_chars)
        return 0;
    // The extra character is the terminator, which wcscmp needs when sorting.
    wmemcpy(table->names[table->count], name, recording_name_chars + 1);
    ++table->count;
    return 1;
}

static int compare_names(const void* a, const void* b)
{
    return wcscmp((const wchar_t*)a, (const wchar_t*)b);
}

int sort_old_recordings(recording_names* table)
{
    qsort(table->names, (size_t)table->count, sizeof table->names[0], compare_names);
    // With 23 names this gives 3, so names[0] to names[2] are surplus.
    return table->count > recordings_kept ? table->count - recordings_kept : 0;
}
