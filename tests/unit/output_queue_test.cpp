#include "setup/line_block.h"
#include "setup/output_queue.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
setup_lines* block_of(const std::vector<std::string>& lines)
{
    std::unique_ptr<line_block> block(new line_block());
    block_begin(block.get());
    for (const std::string& line : lines)
        block_add(block.get(), line.c_str());
    return block_copy(block.get());
}

// Takes everything that waits: each line, and "end <status>" for the end.
std::vector<std::string> take_all(output_queue* q)
{
    std::vector<std::string> out;
    for (;;) {
        queue_item item = queue_take(q);
        if (item.kind == queue_nothing)
            return out;
        if (item.kind == queue_item_end) {
            out.push_back("end " + std::to_string(item.status));
            continue;
        }
        const char* line = first_line(item.lines);
        for (unsigned i = 0; i < item.lines->count; ++i, line = next_line(line))
            out.push_back(line);
        free(item.lines);
    }
}
}  // namespace

// One wake-up until the window has found the queue empty; the lines in
// order, then the end.
TEST(OutputQueue, LinesThenTheEndWithOneWakeUpUntilDrained)
{
    output_queue q;
    queue_open(&q);
    EXPECT_EQ(queue_take(&q).kind, queue_nothing);   // a stray wake-up finds nothing

    EXPECT_EQ(queue_lines(&q, block_of({"one", "two"})), queue_taken_wake);
    EXPECT_EQ(queue_lines(&q, block_of({"three"})), queue_taken);
    EXPECT_EQ(queue_end(&q, 7), queue_taken);
    EXPECT_EQ(queue_lines_waiting(&q), 1);
    // A run's lines never pass the end queued before them.
    setup_lines* next_run = block_of({"next run"});
    EXPECT_EQ(queue_lines(&q, next_run), queue_full);
    EXPECT_EQ(take_all(&q), (std::vector<std::string>{"one", "two", "three", "end 7"}));
    EXPECT_EQ(queue_lines_waiting(&q), 0);

    EXPECT_EQ(queue_lines(&q, next_run), queue_taken_wake);   // drained: wakes again
    EXPECT_EQ(queue_end(&q, 0xFFFFFFFF), queue_taken);
    EXPECT_EQ(take_all(&q), (std::vector<std::string>{"next run", "end 4294967295"}));
    EXPECT_EQ(queue_end(&q, 0), queue_taken_wake);
    EXPECT_EQ(take_all(&q), (std::vector<std::string>{"end 0"}));
}

// A full queue holds the reader back; a closed one frees what waits and
// leaves later blocks with the reader.
TEST(OutputQueue, FullHoldsBackClosedFreesAndRefuses)
{
    output_queue q;
    queue_open(&q);
    for (unsigned i = 0; i < output_queue_max_blocks; ++i)
        ASSERT_NE(queue_lines(&q, block_of({std::to_string(i)})), queue_full) << i;
    setup_lines* extra = block_of({"extra"});
    EXPECT_EQ(queue_lines(&q, extra), queue_full);
    queue_item first = queue_take(&q);
    ASSERT_EQ(first.kind, queue_item_lines);
    EXPECT_STREQ(first_line(first.lines), "0");
    free(first.lines);
    EXPECT_EQ(queue_lines(&q, extra), queue_taken);

    queue_close(&q);   // the sanitizers see a leak if a block stays behind
    EXPECT_EQ(queue_take(&q).kind, queue_nothing);
    setup_lines* late = block_of({"late"});
    EXPECT_EQ(queue_lines(&q, late), queue_closed);
    free(late);
    EXPECT_EQ(queue_end(&q, 1), queue_closed);
    EXPECT_EQ(queue_take(&q).kind, queue_nothing);
}
