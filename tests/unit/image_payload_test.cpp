/*
 * Packs a sender's process id and an image path into one block of bytes, as one process passes it
 * to another, and unpacks it again. The block is an 8-byte header, with the sender first and the
 * length from byte 4, then the path in two-byte characters with its terminator. The refusal cases
 * start from a valid block or a path of the wrong form, and check that the caller's outputs stay
 * empty.
 */
#include "claim/image_payload.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
std::vector<unsigned char> payload_of(uint32_t sender, const std::wstring& path)
{
    // The 16 spare bytes make the returned size, not the buffer's, decide the length; a refused
    // path returns 0 and leaves an empty vector.
    std::vector<unsigned char> bytes(image_payload_bytes(path.size()) + 16);
    size_t n = make_image_payload(bytes.data(), bytes.size(), sender, path.c_str());
    bytes.resize(n);
    return bytes;
}

struct reading {
    int ok;
    uint32_t sender;
    std::wstring path;
};

reading read(const std::vector<unsigned char>& bytes, uint64_t tag = image_payload_tag, size_t cap = 32768)
{
    // Filled with '?', so the empty path expected after a refusal has to come from a terminator
    // that the reader wrote.
    std::vector<wchar_t> path(cap ? cap : 1, L'?');
    reading r = {0, 0, L""};
    r.ok = read_image_payload(tag, bytes.empty() ? nullptr : bytes.data(), bytes.size(), &r.sender, path.data(),
                              cap);
    r.path = cap ? path.data() : L"";
    return r;
}
}  // namespace

TEST(ImagePayload, APathComesBackWhole)
{
    // The last path has 3 + (max - 3) characters, exactly the longest allowed.
    const std::wstring paths[] = {L"C:\\Games\\disc.iso", L"d:\\x", L"\\\\server\\share\\disc.iso",
                                  L"C:\\" + std::wstring(image_payload_max_chars - 3, L'x')};
    for (const std::wstring& path : paths) {
        std::vector<unsigned char> bytes = payload_of(4321, path);
        ASSERT_EQ(bytes.size(), 8 + (path.size() + 1) * 2) << path.size();
        reading r = read(bytes);
        EXPECT_EQ(r.ok, 1) << path.size();
        EXPECT_EQ(r.sender, 4321u);
        EXPECT_EQ(r.path, path);
    }
    // The 11-character path needs 8 + 12 * 2 = 32 bytes, too many for 16. The empty path would
    // need only 10, so it is refused for being empty.
    unsigned char small[16];
    EXPECT_EQ(make_image_payload(small, sizeof small, 1, L"C:\\disc.iso"), 0u) << "does not fit";
    EXPECT_EQ(make_image_payload(small, sizeof small, 1, L""), 0u);
    // One character over the limit, in a buffer that is large enough, so the limit alone refuses
    // it.
    std::wstring too_long = L"C:\\" + std::wstring(image_payload_max_chars - 2, L'x');
    std::vector<unsigned char> big(image_payload_bytes(too_long.size()));
    EXPECT_EQ(make_image_payload(big.data(), big.size(), 1, too_long.c_str()), 0u);
}

// What any process may send: only a payload that holds in every field is
// read, and nothing of a refused one reaches the caller.
TEST(ImagePayload, EveryFieldIsChecked)
{
    std::vector<unsigned char> good = payload_of(4321, L"C:\\disc.iso");
    // Offsets follow the layout: 4 is the low byte of the length, 7 its high byte, and 8 + 2 * 4
    // the fifth character of the path. Setting byte 7 to 0x80 adds 2^31 characters, or 2^32 bytes,
    // which would vanish in 32-bit arithmetic and make the size seem right.
    auto changed = [&](size_t at, unsigned char value) {
        std::vector<unsigned char> b = good;
        b[at] = value;
        return b;
    };
    std::vector<unsigned char> longer = good, shorter(good.begin(), good.end() - 2), no_terminator = good;
    longer.insert(longer.end(), {0, 0});
    no_terminator[no_terminator.size() - 2] = 'x';
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        uint64_t tag;
        size_t cap;
    } cases[] = {
        {"another tag", good, image_payload_tag + 1, 32768},
        {"a tag in the high half", good, (uint64_t)1 << 32 | image_payload_tag, 32768},
        {"no data", {}, image_payload_tag, 32768},
        {"a header alone", std::vector<unsigned char>(good.begin(), good.begin() + 8), image_payload_tag, 32768},
        {"more bytes than the length", longer, image_payload_tag, 32768},
        {"fewer bytes than the length", shorter, image_payload_tag, 32768},
        {"no terminator", no_terminator, image_payload_tag, 32768},
        {"a zero within the path", changed(8 + 2 * 4, 0), image_payload_tag, 32768},
        {"sender 0", payload_of(0, L"C:\\disc.iso"), image_payload_tag, 32768},
        {"length 0", changed(4, 0), image_payload_tag, 32768},
        {"a huge length", changed(7, 0x80), image_payload_tag, 32768},
        {"a relative path", payload_of(1, L"disc.iso"), image_payload_tag, 32768},
        {"a path on the current folder of a drive", payload_of(1, L"C:disc.iso"), image_payload_tag, 32768},
        {"a path from the drive's root", payload_of(1, L"\\disc.iso"), image_payload_tag, 32768},
        {"a path that does not fit the caller", good, image_payload_tag, 11},
    };
    for (const auto& c : cases) {
        reading r = read(c.bytes, c.tag, c.cap);
        EXPECT_EQ(r.ok, 0) << c.name;
        // Most of these blocks carry sender 4321, so a reader that stored the sender before
        // checking the rest would show here.
        EXPECT_EQ(r.sender, 0u) << c.name;
        EXPECT_EQ(r.path, L"") << c.name;
    }
    // 11 characters and the terminator; the row with 11 above is one short.
    EXPECT_EQ(read(good, image_payload_tag, 12).ok, 1) << "exactly fits the caller";
}
