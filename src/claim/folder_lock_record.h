// What the launcher that owns a release folder writes into the folder's lock
// file for later starts to read: its process id and its window. The file is
// written only by the process that holds it, yet a later start checks every
// field before it uses one: a record cut by a write under way, left by a
// killed launcher or written by hand can only count as "no record".
// Pure: no Windows headers, so it is built and tested natively too.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
    lock_record_bytes = 20,   // mark, process id, window, check
};

struct lock_record {
    uint32_t process_id;   // never 0
    uint64_t window;       // the launcher window's handle, 0 while it has none
};

// The record's bytes: "LVL1", the process id and the window (little-endian),
// and an FNV-1a check of the 16 bytes before it.
void write_lock_record(const lock_record* record, unsigned char out[lock_record_bytes]);

// Takes the bytes read from a lock file (size of them). Returns 1 with the
// record in *out when they are exactly one record whose mark and check hold,
// whose process id is neither 0 nor reader_id (a start never hands over to
// itself; 0 when the reader excludes no one) and whose window is a handle as Windows gives them (its value
// fits 32 bits, sign-extended); else 0.
int read_lock_record(const unsigned char* bytes, size_t size, uint32_t reader_id, lock_record* out);
