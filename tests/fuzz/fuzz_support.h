// Helpers shared by the fuzz targets: a failed property stops the run with a
// message (libFuzzer keeps the input), Windows wide text from raw bytes, and
// a UTF-8 decoder with the replacement rule of the platform's conversion.
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

#define FUZZ_CHECK(condition)                                                               \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            fprintf(stderr, "property failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                                        \
        }                                                                                   \
    } while (0)

// UTF-16 code units, as a Windows wchar_t holds them, two bytes each (low byte
// first); an odd last byte is ignored.
inline std::vector<uint16_t> utf16_units(const uint8_t* data, size_t size)
{
    std::vector<uint16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = (uint16_t)(data[2 * i] | data[2 * i + 1] << 8);
    return units;
}

// Zero-free wide strings from units, cut at each zero unit (the separator).
inline std::vector<std::wstring> split_at_zero(const std::vector<uint16_t>& units)
{
    std::vector<std::wstring> parts(1);
    for (uint16_t u : units) {
        if (u == 0)
            parts.emplace_back();
        else
            parts.back() += (wchar_t)u;
    }
    return parts;
}

// UTF-8 bytes to UTF-16 units: each ill-formed sequence (overlong, surrogate,
// beyond U+10FFFF, cut short) gives one U+FFFD per maximal bad subpart.
inline std::wstring utf8_to_utf16(const char* bytes, size_t n)
{
    std::wstring out;
    const unsigned char* s = (const unsigned char*)bytes;
    size_t i = 0;
    while (i < n) {
        unsigned c = s[i];
        unsigned need = 0, cp = 0, lo = 0x80, hi = 0xBF;
        if (c < 0x80) {
            out += (wchar_t)c;
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            need = 1, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2, cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3, cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            out += (wchar_t)0xFFFD;
            ++i;
            continue;
        }
        size_t j = i + 1;
        unsigned got = 0;
        for (; got < need && j < n; ++got, ++j) {
            unsigned b = s[j];
            if (b < (got == 0 ? lo : 0x80) || b > (got == 0 ? hi : 0xBF))
                break;
            cp = cp << 6 | (b & 0x3F);
        }
        if (got < need) {
            out += (wchar_t)0xFFFD;
            i = j;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += (wchar_t)(0xD800 + (cp >> 10));
            out += (wchar_t)(0xDC00 + (cp & 0x3FF));
        } else {
            out += (wchar_t)cp;
        }
        i = j;
    }
    return out;
}

// UTF-16 units (well formed: as utf8_to_utf16 makes them) to UTF-8 bytes.
inline std::string utf16_to_utf8(const std::wstring& units)
{
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        unsigned cp = (unsigned)units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size())
            cp = 0x10000 + ((cp - 0xD800) << 10) + ((unsigned)units[++i] - 0xDC00);
        if (cp < 0x80) {
            out += (char)cp;
        } else if (cp < 0x800) {
            out += (char)(0xC0 | cp >> 6);
            out += (char)(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += (char)(0xE0 | cp >> 12);
            out += (char)(0x80 | (cp >> 6 & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        } else {
            out += (char)(0xF0 | cp >> 18);
            out += (char)(0x80 | (cp >> 12 & 0x3F));
            out += (char)(0x80 | (cp >> 6 & 0x3F));
            out += (char)(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// The read sizes that split a fuzzed output, taken from the input's start:
// one byte with their count (0 to 15), then two bytes each, every size from
// 1 to max_read. data and size are left at the output after them. Without
// sizes (or room for them), one read size of max_read.
inline std::vector<size_t> take_read_sizes(const uint8_t*& data, size_t& size, size_t max_read)
{
    std::vector<size_t> sizes;
    size_t k = size > 0 ? data[0] % 16 : 0;
    if (size >= 1 + 2 * k) {
        for (size_t i = 0; i < k; ++i)
            sizes.push_back(1 + (data[1 + 2 * i] | data[2 + 2 * i] << 8) % max_read);
        data += 1 + 2 * k;
        size -= 1 + 2 * k;
    }
    if (sizes.empty())
        sizes.push_back(max_read);
    return sizes;
}
