/*
 * Packs a path and its sender's id into one flat message and unpacks it at the other end. Both
 * sides take the expected size from the same function, so the reader can demand an exact match.
 * The reader fills the caller's path while it is still checking, and empties it again when a later
 * check fails.
 */
#include "claim/image_payload.h"
#include <string.h>
#include <wchar.h>

static void put32(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (unsigned char)(value >> (8 * i));
}

static uint32_t get32(const unsigned char* at)
{
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

static int is_full_path(const wchar_t* path)
{
    // Setting bit 0x20 folds upper case to lower: 'C' (0x43) becomes 'c' (0x63).
    wchar_t letter = (wchar_t)(path[0] | 0x20);
    if (letter >= L'a' && letter <= L'z' && path[1] == L':' && path[2] == L'\\')
        return 1;
    return path[0] == L'\\' && path[1] == L'\\';
}

size_t image_payload_bytes(size_t length)
{
    return image_payload_header_bytes + (length + 1) * 2;
}

size_t make_image_payload(unsigned char* out, size_t cap, uint32_t sender_id, const wchar_t* path)
{
    size_t length = wcslen(path);
    // Bounding the length before computing the size keeps that sum from overflowing.
    if (length == 0 || length > image_payload_max_chars || image_payload_bytes(length) > cap)
        return 0;
    put32(out, sender_id);
    put32(out + 4, (uint32_t)length);
    unsigned char* at = out + image_payload_header_bytes;
    for (size_t i = 0; i <= length; ++i, at += 2) {
        uint16_t unit = (uint16_t)path[i];
        at[0] = (unsigned char)unit;
        at[1] = (unsigned char)(unit >> 8);
    }
    return image_payload_bytes(length);
}

int read_image_payload(uint64_t tag, const void* data, size_t size, uint32_t* sender_id, wchar_t* path,
                       size_t path_cap)
{
    if (path_cap > 0)
        path[0] = L'\0';
    const unsigned char* bytes = (const unsigned char*)data;
    // At least 12 bytes (header, one unit, zero), so both header fields can be read.
    if (tag != image_payload_tag || !bytes || size < image_payload_bytes(1))
        return 0;
    uint32_t sender = get32(bytes);
    uint32_t length = get32(bytes + 4);
    // A length equal to path_cap fails too, since the zero needs a place.
    if (sender == 0 || length == 0 || length > image_payload_max_chars || length >= path_cap
        || size != image_payload_bytes(length))
        return 0;
    const unsigned char* at = bytes + image_payload_header_bytes;
    for (uint32_t i = 0; i <= length; ++i, at += 2) {
        wchar_t unit = (wchar_t)(at[0] | at[1] << 8);
        // Fails both on a zero before the end and on a last unit that is not zero.
        if ((unit == L'\0') != (i == length)) {
            path[0] = L'\0';
            return 0;
        }
        path[i] = unit;
    }
    if (!is_full_path(path)) {
        path[0] = L'\0';
        return 0;
    }
    *sender_id = sender;
    return 1;
}
