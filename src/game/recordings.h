// Old pad recordings: the 20 newest recording folders stay, whatever they
// hold; an older one goes when it holds a pad.txt.
#pragma once

// Deletes each recording folder older than the 20 newest that holds a
// pad.txt, and logs each deletion.
void prune_recordings();
