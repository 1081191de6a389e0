/*
 * Converts a lock record to its 20 bytes and back. Writer and reader share the byte-wise helpers,
 * so the layout does not depend on the machine's byte order, and both compute the check over the
 * mark and the two fields.
 */
#include "claim/folder_lock_record.h"
#include <string.h>

static const unsigned char mark[4] = {'L', 'V', 'L', '1'};

static void put32(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (unsigned char)(value >> (8 * i));
}

static uint32_t get32(const unsigned char* at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

static uint32_t check_of(const unsigned char* bytes)
{
    uint32_t hash = 2166136261u;
    for (int i = 0; i < 16; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    return hash;
}

void write_lock_record(const lock_record* record, unsigned char out[lock_record_bytes])
{
    memcpy(out, mark, sizeof mark);
    put32(out + 4, record->process_id);
    put32(out + 8, (uint32_t)record->window);
    put32(out + 12, (uint32_t)(record->window >> 32));
    // Goes last, because it hashes the 16 bytes stored just above.
    put32(out + 16, check_of(out));
}

int read_lock_record(const unsigned char* bytes, size_t size, uint32_t reader_id, lock_record* out)
{
    // The size test comes first, so a short buffer is never read past its end.
    if (size != lock_record_bytes || memcmp(bytes, mark, sizeof mark) != 0 || get32(bytes + 16) != check_of(bytes))
        return 0;
    lock_record record;
    record.process_id = get32(bytes + 4);
    record.window = (uint64_t)get32(bytes + 8) | (uint64_t)get32(bytes + 12) << 32;
    // Window handles carry 32 significant bits; 64-bit Windows sign-extends them.
    int64_t window = (int64_t)record.window;
    // 0xFFFFFFFF80000000 passes, while 0x0000000080000000 fails, because its low half sign-extends
    // to the former.
    if (record.process_id == 0 || record.process_id == reader_id || window != (int64_t)(int32_t)window)
        return 0;
    *out = record;
    return 1;
}
