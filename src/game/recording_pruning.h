// Which pad recording folders are old enough to go. Pure: no Windows
// headers, so it is built and tested natively too.
#pragma once

enum {
    recording_names_max = 512,   // names gathered per start; the rest wait
    recording_name_slot = 32,    // characters per name slot
    recording_name_chars = 15,   // "yyyymmdd-hhmmss"
    recordings_kept = 20,        // the newest that always stay
};

// Fixed table, local to one prune; nothing comes from the heap.
struct recording_names {
    wchar_t names[recording_names_max][recording_name_slot];
    int count;
};

// Takes one search result into the table when it is a folder, its name has
// exactly 15 characters and the table still has room. Returns 1 when taken.
int gather_recording(recording_names* table, const wchar_t* name, int is_folder);

// Sorts the table oldest first (plain character order) and returns how many
// of the first names are beyond the newest 20 (0 when 20 or fewer).
int sort_old_recordings(recording_names* table);
