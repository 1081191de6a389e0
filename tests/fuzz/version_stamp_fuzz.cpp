// The release version's trimming and the build stamp check, from the bytes of
// engine\version.txt and bin\build.txt.
// Input: a length k, k bytes of the version file, then the stamp file.
#include "fuzz_support.h"
#include "core/version_rules.h"
#include <string.h>
#include <memory>

namespace {
bool line_end(char c)
{
    return c == '\n' || c == '\r';
}

// The stamp check as the stamp's format states it.
bool current(const std::string& stamp_file, const std::string& expected)
{
    std::string stamp = stamp_file.substr(0, stamp_file.find('\0'));
    return stamp.compare(0, expected.size(), expected) == 0 && stamp.size() > expected.size()
           && line_end(stamp[expected.size()]);
}

bool matches(const std::string& stamp_file, const char* expected)
{
    std::string bytes = stamp_file.substr(0, stamp_bytes_read);
    std::unique_ptr<char[]> stamp(new char[bytes.size() + 1]);   // as read: the bytes and a zero
    memcpy(stamp.get(), bytes.data(), bytes.size());
    stamp[bytes.size()] = '\0';
    return stamp_matches(stamp.get(), expected) == 1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t k = std::min<size_t>(data[0], size - 1);
    const std::string file((const char*)data + 1, k);
    const std::string stamp_file((const char*)data + 1 + k, size - 1 - k);

    // Trimming, for any count of bytes: up to the first zero, then no LF, CR
    // or space at the end, and nothing else removed.
    std::unique_ptr<char[]> bytes(new char[k]);
    memcpy(bytes.get(), file.data(), k);
    size_t whole = trim_version(bytes.get(), k);
    size_t text = std::min(file.find('\0'), k);
    FUZZ_CHECK(whole <= text);
    FUZZ_CHECK(whole == 0 || (file[whole - 1] != '\n' && file[whole - 1] != '\r' && file[whole - 1] != ' '));
    for (size_t i = whole; i < text; ++i)
        FUZZ_CHECK(file[i] == '\n' || file[i] == '\r' || file[i] == ' ');

    // The version as the launcher keeps it: the first bytes trimmed, wide,
    // then UTF-8 again into 64 bytes (none when it needs more).
    size_t read = std::min<size_t>(k, version_bytes_read);
    size_t len = trim_version(bytes.get(), read);
    std::wstring wide = utf8_to_utf16(file.data(), len);
    FUZZ_CHECK(wide.size() < 64);
    std::string utf8 = utf16_to_utf8(wide);
    bool converted = utf8.size() < version_utf8_bytes;
    std::unique_ptr<char[]> expected(new char[expected_stamp_bytes]);
    make_expected_stamp(expected.get(), converted ? utf8.c_str() : nullptr);
    FUZZ_CHECK(expected.get() == "release=" + (converted ? utf8 : std::string()));
    // A version file in valid UTF-8 is compared as its own bytes.
    if (utf8 == file.substr(0, len))
        FUZZ_CHECK(expected.get() == "release=" + file.substr(0, len));

    // The stamp: the expected text and a line end, nothing else.
    FUZZ_CHECK(matches(stamp_file, expected.get()) == current(stamp_file.substr(0, stamp_bytes_read), expected.get()));
    // What a successful setup writes is current; the version with one more byte is not.
    for (const char* end : {"\n", "\r\n", "\r"})
        FUZZ_CHECK(matches(expected.get() + std::string(end) + stamp_file, expected.get()));
    std::string longer = expected.get() + std::string(1, stamp_file.empty() ? 'x' : stamp_file[0]) + "\n";
    if (!line_end(longer[strlen(expected.get())]) && longer[strlen(expected.get())] != '\0')
        FUZZ_CHECK(!matches(longer, expected.get()));
    FUZZ_CHECK(!matches(expected.get(), expected.get()));   // no line end
    return 0;
}
