/*
 * Runs byte strings through a line_cutter in blocks of chosen size and compares the lines handed
 * to a callback with the expected ones. The helper cut drives the order: cutter_begin, a
 * cutter_feed for each block, then cutter_finish, which brings out a last line without LF. The
 * collected struct travels through the context pointer.
 */
#include "setup/line_cutter.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct collected {
    std::vector<std::string> lines;
    bool terminated = true;
};

void collect(void* context, const char* line, size_t length)
{
    collected* c = (collected*)context;
    // Reads the byte just past the counted ones, so the cutter must keep a zero there. One miss
    // keeps the flag false for the rest of the run.
    c->terminated = c->terminated && line[length] == '\0';
    // The explicit length keeps zero bytes: "a\0b" arrives as 3 bytes, not 1.
    c->lines.emplace_back(line, length);
}

// Feeds the output in blocks of block_size bytes, then ends it.
std::vector<std::string> cut(const std::string& output, size_t block_size = 8192)
{
    line_cutter cutter;
    cutter_begin(&cutter);
    collected c;
    // Empty output feeds no block at all; block_size must not be 0, or the loop would never
    // advance.
    for (size_t at = 0; at < output.size(); at += block_size)
        cutter_feed(&cutter, output.data() + at, std::min(block_size, output.size() - at), collect, &c);
    cutter_finish(&cutter, collect, &c);
    EXPECT_TRUE(c.terminated);
    return c.lines;
}

using lines = std::vector<std::string>;
const std::string full(setup_line_max, 'x');
}  // namespace

TEST(LineCutter, Cases)
{
    struct {
        const char* name;
        std::string output;
        lines expected;
    } cases[] = {
        {"nothing", "", {}},
        {"CR LF and LF alike", "one\r\ntwo\n", {"one", "two"}},
        {"CR anywhere vanishes", "a\rb\n\r\rc\r\n", {"ab", "c"}},
        {"LF LF gives an empty line", "a\n\nb\n", {"a", "", "b"}},
        {"no final LF", "a\nlast", {"a", "last"}},
        {"only CR after the last LF", "a\n\r\r", {"a"}},
        {"zero bytes stay in the line", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        {"malformed UTF-8 passes unchanged", "\xff\xc3(\xe2\x82\n", {"\xff\xc3(\xe2\x82"}},
        {"8190 bytes", std::string(8190, 'x') + "\n", {std::string(8190, 'x')}},
        {"8191 bytes and LF: one line", full + "\nnext\n", {full, "next"}},
        {"8191 bytes, CR, LF: one line", full + "\r\nnext\n", {full, "next"}},
        {"8192 bytes: the last byte begins the next line", full + "y\n", {full, "y"}},
        {"8191 bytes at the end of output", full, {full}},
        {"two full lines and a rest", full + full + "zz", {full, full, "zz"}},
        {"a protocol line is not cut at 2047 bytes", "@error " + std::string(3000, 'e') + "\n",
         {"@error " + std::string(3000, 'e')}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cut(c.output), c.expected) << c.name;
        EXPECT_EQ(cut(c.output, 1), c.expected) << c.name << ", one byte a block";
        // Two blocks make 8186 bytes, so the 8191-byte limit falls 5 bytes into the third.
        EXPECT_EQ(cut(c.output, 4093), c.expected) << c.name << ", odd blocks";
    }
}

TEST(LineCutter, NothingIsDroppedAtTheLimit)
{
    std::string output;
    // Without any LF, only the length limit can cut: three full lines and 5 bytes over. The
    // cycling letters make a lost or repeated byte show in the joined text.
    for (int i = 0; i < 3 * setup_line_max + 5; ++i)
        output += (char)('a' + i % 26);
    std::string joined;
    for (const std::string& line : cut(output, 1000)) {
        EXPECT_LE(line.size(), (size_t)setup_line_max);
        joined += line;
    }
    EXPECT_EQ(joined, output);
}
