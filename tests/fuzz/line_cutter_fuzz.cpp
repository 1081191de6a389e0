// The line cutter and the block a read's lines travel in, fed arbitrary bytes
// in arbitrary read sizes.
// Input: a count k, k read sizes (two bytes each, used in turn), the output.
#include "fuzz_support.h"
#include "setup/line_block.h"
#include "setup/line_cutter.h"
#include <stdlib.h>
#include <string.h>
#include <memory>

namespace {
// Every line as the cutter's rule defines it, written out plainly.
std::vector<std::string> expected_lines(const std::string& output)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : output) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        if (line.size() == setup_line_max) {
            lines.push_back(line);
            line.clear();
        }
        line += c;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

struct reader {
    std::vector<std::string> lines;
    std::unique_ptr<line_block> block{new line_block()};
    std::vector<std::string> block_lines;   // what the block should carry
};

void take_line(void* context, const char* line, size_t length)
{
    reader* r = (reader*)context;
    FUZZ_CHECK(length <= setup_line_max);
    FUZZ_CHECK(line[length] == '\0');
    r->lines.emplace_back(line, length);
    // One read's lines always fit in one block.
    FUZZ_CHECK(block_add(r->block.get(), line) == 1);
    r->block_lines.emplace_back(line);   // up to the first zero byte
}

// What the reader posts after each read: the block's heap copy, walked as
// the window walks it.
void post_block(reader* r)
{
    setup_lines* copy = block_copy(r->block.get());
    FUZZ_CHECK(copy != nullptr);
    FUZZ_CHECK(copy->count == r->block_lines.size());
    const char* line = first_line(copy);
    for (unsigned i = 0; i < copy->count; ++i, line = next_line(line))
        FUZZ_CHECK(r->block_lines[i] == line);
    FUZZ_CHECK((size_t)(line - first_line(copy)) == copy->bytes);
    free(copy);
    block_begin(r->block.get());
    r->block_lines.clear();
}

std::vector<std::string> cut(const std::string& output, const std::vector<size_t>& sizes)
{
    reader r;
    block_begin(r.block.get());
    line_cutter cutter;
    cutter_begin(&cutter);
    size_t at = 0;
    for (size_t i = 0; at < output.size(); ++i) {
        size_t n = std::min(sizes[i % sizes.size()], output.size() - at);
        // A copy of exactly the read's bytes, so that a read past them is caught.
        std::unique_ptr<char[]> bytes(new char[n]);
        memcpy(bytes.get(), output.data() + at, n);
        cutter_feed(&cutter, bytes.get(), n, take_line, &r);
        post_block(&r);
        at += n;
    }
    cutter_finish(&cutter, take_line, &r);
    post_block(&r);
    return r.lines;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<size_t> sizes = take_read_sizes(data, size, setup_read_bytes);
    const std::string output((const char*)data, size);

    // The same lines whatever the read sizes, and the lines of the rule.
    const std::vector<std::string> got = cut(output, sizes);
    FUZZ_CHECK(got == cut(output, {setup_read_bytes}));
    if (output.size() <= 1024)   // byte by byte only for short outputs: the read sizes above reach 1 too
        FUZZ_CHECK(got == cut(output, {1}));
    FUZZ_CHECK(got == expected_lines(output));

    // No byte is lost but CR and LF, and none is longer than the limit.
    std::string joined, kept;
    for (const std::string& line : got) {
        FUZZ_CHECK(line.size() <= setup_line_max);
        joined += line;
    }
    for (char c : output)
        if (c != '\r' && c != '\n')
            kept += c;
    FUZZ_CHECK(joined == kept);
    return 0;
}
