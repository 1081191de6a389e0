// What one launcher reads that another process wrote: the folder's lock
// record and the disc image payload of a hand-over. Whatever the bytes, the
// readers stay within them, and what they accept is exactly what the
// writers make of the result, so nothing unchecked passes.
// Input: the first byte picks the reader (even: lock record, odd: payload);
// the rest is what was read or received.
#include "claim/folder_lock_record.h"
#include "claim/image_payload.h"
#include "fuzz_support.h"
#include <string.h>
#include <memory>

static void lock_record_case(const uint8_t* data, size_t size)
{
    // Copies of exactly size bytes: a read beyond them is caught.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    lock_record record = {};
    if (!read_lock_record(bytes.get(), size, 4, &record))
        return;
    unsigned char again[lock_record_bytes];
    write_lock_record(&record, again);
    FUZZ_CHECK(size == lock_record_bytes && memcmp(again, data, size) == 0);
    FUZZ_CHECK(record.process_id != 0 && record.process_id != 4);
}

static void payload_case(const uint8_t* data, size_t size)
{
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    enum { cap = 600 };   // a small caller, so that lengths beyond it are tried too
    wchar_t path[cap];
    uint32_t sender = 0;
    if (!read_image_payload(image_payload_tag, size ? bytes.get() : nullptr, size, &sender, path, cap)) {
        FUZZ_CHECK(path[0] == L'\0');
        return;
    }
    size_t length = wcslen(path);
    FUZZ_CHECK(sender != 0 && length > 0 && length < cap);
    std::unique_ptr<unsigned char[]> again(new unsigned char[image_payload_bytes(length)]);
    FUZZ_CHECK(make_image_payload(again.get(), image_payload_bytes(length), sender, path) == size);
    FUZZ_CHECK(memcmp(again.get(), data, size) == 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        lock_record_case(data + 1, size - 1);
    else
        payload_case(data + 1, size - 1);
    return 0;
}
