#include "setup/line_block.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <memory>
#include <string>
#include <vector>

namespace {
// Goes by the count and does not stop at an empty line, since empty lines are content.
std::vector<std::string> lines_of(const setup_lines* lines)
{
    std::vector<std::string> out;
    const char* line = first_line(lines);
    for (unsigned i = 0; i < lines->count; ++i, line = next_line(line))
        out.push_back(line);
    return out;
}
}  // namespace

TEST(LineBlock, CarriesEveryLineInOrderEmptyOnesToo)
{
    std::unique_ptr<line_block> block(new line_block());
    block_begin(block.get());
    for (const char* line : {"@stage one", "", "plain", "", "@done"})
        ASSERT_EQ(block_add(block.get(), line), 1);
    setup_lines* copy = block_copy(block.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(lines_of(copy), (std::vector<std::string>{"@stage one", "", "plain", "", "@done"}));
    free(copy);
}

TEST(LineBlock, HoldsWhatOneReadCanCompleteAndRefusesMore)
{
    // The most one read completes: an unfinished longest line, then a read
    // of nothing but line ends.
    std::unique_ptr<line_block> block(new line_block());
    block_begin(block.get());
    std::string longest(setup_line_max, 'x');
    ASSERT_EQ(block_add(block.get(), longest.c_str()), 1);
    for (int i = 0; i < setup_read_bytes; ++i)
        ASSERT_EQ(block_add(block.get(), ""), 1) << i;
    // The text of rest and its terminator fill the space exactly. One more character is refused,
    // and must leave used as it was, or the next add would fail.
    size_t left = line_block_bytes - block->used;
    std::string rest(left - 1, 'y');
    EXPECT_EQ(block_add(block.get(), (rest + "z").c_str()), 0);
    EXPECT_EQ(block_add(block.get(), rest.c_str()), 1);
    EXPECT_EQ(block->used, (size_t)line_block_bytes);
}

TEST(LineBlock, LogFormPacksWholeLinesInOrderAndLeavesTheRest)
{
    std::unique_ptr<line_block> block(new line_block());
    block_begin(block.get());
    for (const char* line : {"ab", "", "cde", "f"})
        ASSERT_EQ(block_add(block.get(), line), 1);
    setup_lines* copy = block_copy(block.get());
    ASSERT_NE(copy, nullptr);
    struct {
        size_t cap;
        std::vector<std::string> writes;   // what each call puts, until the lines are all put or none fits
    } cases[] = {
        {64, {"  ab\n  \n  cde\n  f\n"}},
        {18, {"  ab\n  \n  cde\n  f\n"}},   // exactly full
        {17, {"  ab\n  \n  cde\n", "  f\n"}},
        {5, {"  ab\n", "  \n", "", }},      // "cde" alone needs 6: nothing put, the cursor stays
        {4, {""}},
    };
    for (const auto& c : cases) {
        log_cursor cursor = {first_line(copy), copy->count};
        std::vector<std::string> writes;
        std::string out(c.cap, '#');
        for (;;) {
            size_t n = block_log_form(&cursor, &out[0], c.cap);
            writes.push_back(out.substr(0, n));
            if (n == 0 || cursor.left == 0)
                break;
        }
        EXPECT_EQ(writes, c.writes) << c.cap;
        if (writes.back().empty())
            EXPECT_STREQ(cursor.line, c.cap == 5 ? "cde" : "ab") << c.cap;
        else
            EXPECT_EQ(cursor.left, 0u) << c.cap;
    }
    free(copy);
}
