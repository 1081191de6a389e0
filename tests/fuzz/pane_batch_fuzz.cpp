// Batching output lines for the pane, compared with adding them one by one:
// every batch leaves the pane exactly as line by line would have, or, under a
// flood, with the newest whole lines of that.
// Input: three bytes of the pane's starting length, then three bytes a line:
// its length (two bytes), and a byte of content whose top bit puts the batch
// into the pane after the line.
#include "fuzz_support.h"
#include "setup/line_protocol.h"
#include "setup/pane_batch.h"
#include <wchar.h>
#include <memory>

namespace {
struct pane {
    std::wstring text;       // what the pane holds
    std::wstring expected;   // what adding the lines one at a time leaves
    std::unique_ptr<pane_batch> batch{new pane_batch()};
    size_t last_line = 0;              // length of the line added last
    // The line handed over ends at the buffer's end, so that reading past
    // it is caught (one buffer for every line: fresh memory is slow here).
    std::unique_ptr<wchar_t[]> exact{new wchar_t[protocol_text_chars]};

    // Empty again, keeping the memory: fresh large buffers each run would
    // cost more than the run.
    void reset(size_t start)
    {
        text.clear();
        text.reserve(2 * 70000);
        for (size_t i = 0; i < start; ++i)
            text += (i % 100 == 98) ? L'\r' : (i % 100 == 99) ? L'\n' : (wchar_t)(L'a' + i % 26);
        expected.reserve(2 * 70000);
        expected = text;
        batch->open = 0;
    }

    void add(const std::wstring& line)
    {
        expected.erase(0, pane_chars_to_remove(expected.size()));
        expected += line;
        expected += L"\r\n";
        if (!batch->open)
            pane_batch_begin(batch.get(), text.size());
        wchar_t* copy = exact.get() + protocol_text_chars - 1 - line.size();
        wmemcpy(copy, line.c_str(), line.size() + 1);
        pane_batch_add(batch.get(), copy);
        last_line = line.size();
        FUZZ_CHECK(batch->length < pane_batch_chars && batch->text[batch->length] == L'\0');
    }

    // Puts the batch in as the window does.
    void flush()
    {
        if (!batch->open)
            return;
        batch->open = 0;
        size_t waiting = batch->length;
        FUZZ_CHECK(wcslen(batch->text) == waiting);
        if (batch->replace) {
            text.assign(batch->text, waiting);
        } else {
            FUZZ_CHECK(batch->cut <= text.size());
            text.erase(0, batch->cut);
            text.append(batch->text, waiting);
        }
        FUZZ_CHECK(text.size() == batch->pane_length);
        if (!batch->replace) {
            // The pane equalled line by line before; the same length and the
            // same newest text make it equal again (a cut only takes the start).
            FUZZ_CHECK(text.size() == expected.size());
            FUZZ_CHECK(text.compare(text.size() - waiting, waiting, expected, expected.size() - waiting, waiting) == 0);
        } else {
            // The newest whole lines, the last one among them.
            FUZZ_CHECK(text.size() <= expected.size());
            FUZZ_CHECK(expected.compare(expected.size() - text.size(), text.size(), text) == 0);
            FUZZ_CHECK(text.size() == expected.size() || expected[expected.size() - text.size() - 1] == L'\n');
            FUZZ_CHECK(text.size() >= last_line + 2);
            expected = text;   // from here on, line by line starts from this pane
        }
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static pane p;
    p.reset((data[0] | data[1] << 8 | data[2] << 16) % 70001);
    size_t count = 0;
    std::wstring line;
    for (size_t at = 3; at + 3 <= size; at += 3, ++count) {
        size_t length = (data[at] | data[at + 1] << 8) % protocol_text_chars;
        unsigned content = data[at + 2];
        // A shown line: no CR or LF (the cutter removed them), no zero.
        line.clear();   // keeps its memory
        line += std::to_wstring(count);
        line += L':';
        wchar_t fill = (content & 0x3F) < 2 ? (wchar_t)0x20AC : (wchar_t)(L' ' + (content & 0x3F));
        line.resize(length, fill);
        p.add(line);
        if (content & 0x80)
            p.flush();
    }
    p.flush();
    FUZZ_CHECK(p.text == p.expected);
    return 0;
}
