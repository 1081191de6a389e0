/*
 * Cuts a version text to its meaningful length, builds the stamp expected for a version, and tests
 * whether a stamp starts with it.
 */
#include "core/version_rules.h"
#include <string.h>

size_t trim_version(const char* bytes, size_t n)
{
    size_t len = 0;
    while (len < n && bytes[len] != '\0')
        ++len;
    while (len > 0 && (bytes[len - 1] == '\n' || bytes[len - 1] == '\r' || bytes[len - 1] == ' '))
        --len;
    return len;
}

void make_expected_stamp(char* out, const char* version_utf8)
{
    static const char key[] = "release=";
    size_t k = sizeof key - 1;
    memcpy(out, key, k);
    size_t v = version_utf8 ? strlen(version_utf8) : 0;
    if (v > expected_stamp_bytes - 1 - k)
        v = expected_stamp_bytes - 1 - k;   // cannot happen: the version has at most 63 bytes
    if (v)
        memcpy(out + k, version_utf8, v);
    out[k + v] = '\0';
}

int stamp_matches(const char* stamp, const char* expected)
{
    size_t n = strlen(expected);
    if (strncmp(stamp, expected, n) != 0)
        return 0;
    // The line end must follow directly, so "release=1.2" does not match a stamp that reads
    // "release=1.20".
    return stamp[n] == '\n' || stamp[n] == '\r';
}
