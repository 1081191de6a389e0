// The release version and the build stamp that must match it.
#pragma once
#include <stddef.h>

enum {
    version_bytes_read = 63,     // bytes of engine\version.txt that count
    version_utf8_bytes = 64,     // UTF-8 form of the version, with terminator
    expected_stamp_bytes = 160,
    stamp_bytes_read = 511,
};

// Length of the version within bytes[0..n): the text ends at the first zero
// byte, then trailing LF, CR and space bytes are dropped.
size_t trim_version(const char* bytes, size_t n);

// Builds "release=<version>" into out (expected_stamp_bytes). A null
// version_utf8 (the conversion failed) gives "release=" alone.
void make_expected_stamp(char* out, const char* version_utf8);

// 1 when the zero-terminated stamp begins with the expected text followed
// directly by LF or CR; else 0.
int stamp_matches(const char* stamp, const char* expected);
