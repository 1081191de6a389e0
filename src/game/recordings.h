// Old pad recordings: only the newest ones that hold a pad.txt are kept.
#pragma once

// Deletes the recording folders beyond the 20 newest that hold a pad.txt.
void prune_recordings();
