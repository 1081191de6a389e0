// The message by which a second start hands its disc image to the launcher
// window of the first (WM_COPYDATA): its tag, and the payload's layout, made
// by the sender and checked whole by the receiver before any of it is used.
// Pure: no Windows headers, so it is built and tested natively too.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum : uint32_t {
    image_payload_tag = 0x4C56494Du,   // "LVIM", in COPYDATASTRUCT.dwData
};

// The window's answer to the message, which the second start ends with.
enum {
    image_answer_not_taken = 0,         // it takes no image now, or the payload did not hold
    image_answer_run_started = 1,       // the run with the image has started
    image_answer_run_not_started = 2,   // the image was taken, but the run could not start (the window says why)
};

enum {
    image_payload_header_bytes = 8,
    // The longest path a payload carries: the longest a command line can
    // hold, so any path that a start was given.
    image_payload_max_chars = 32767,
};

// Bytes of the payload for a path of length characters.
size_t image_payload_bytes(size_t length);

// The payload: the sender's process id and the path's length in characters
// (both 32-bit little-endian), then the path's UTF-16 units and a zero.
// Returns the bytes written to out (cap bytes), or 0 when the path is empty,
// longer than image_payload_max_chars, or does not fit.
size_t make_image_payload(unsigned char* out, size_t cap, uint32_t sender_id, const wchar_t* path);

// Checks a received payload (tag from dwData, size bytes at data): the tag,
// a size that is exactly that of the length it states, a length of 1 to
// image_payload_max_chars that fits path_cap with its terminator, no zero
// unit within the path, a zero right after it, a full path (a drive letter,
// a colon and a backslash, or two backslashes: the receiver's current
// folder is not the sender's), and a sender id that is not 0. Returns 1 with the path in path and the id in *sender_id; else 0 with
// path empty.
int read_image_payload(uint64_t tag, const void* data, size_t size, uint32_t* sender_id, wchar_t* path,
                       size_t path_cap);
