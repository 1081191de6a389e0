#include "setup/line_protocol.h"
#include "setup/pane_batch.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
// The pane as adding lines one at a time leaves it.
void add_one_by_one(std::wstring& pane, const std::wstring& line)
{
    pane.erase(0, pane_chars_to_remove(pane.size()));
    pane += line + L"\r\n";
}

// The pane as the batches leave it, a batch put in whenever it is full or
// every `flush_every` lines.
struct batched_pane {
    std::wstring pane;
    std::unique_ptr<pane_batch> batch{new pane_batch()};
    bool replaced = false;
    void flush()
    {
        if (!batch->open)
            return;
        batch->open = 0;
        if (batch->replace) {
            replaced = true;
            pane = batch->text;
        } else {
            pane.erase(0, batch->cut);
            pane += batch->text;
        }
        EXPECT_EQ(pane.size(), batch->pane_length);
    }
    void add(const std::wstring& line)
    {
        if (!batch->open)
            pane_batch_begin(batch.get(), pane.size());
        pane_batch_add(batch.get(), line.c_str());
    }
};

std::wstring numbered(size_t i, size_t length)
{
    std::wstring s = std::to_wstring(i) + L":";
    s.resize(length, L'x');
    return s;
}
}  // namespace

// While a batch never fills up, the pane holds exactly what adding the lines
// one by one would have left; once one does (a flood), it holds the newest
// whole lines of that, at least half a batch of them.
TEST(PaneBatch, LeavesThePaneAsLineByLineWould)
{
    struct { size_t lines, length, flush_every; bool flood; } cases[] = {
        {700, 98, 1, false},        // one line a batch
        {700, 98, 40, false},       // batches just below full
        {700, 98, 37, false},
        {300, 2047, 1, false},      // the longest shown lines
        {2000, 0, 300, false},      // empty lines
        {700, 98, 1000, true},      // batches fill up
        {5000, 30, 0, true},        // never put in before the end
        {300, 2047, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lines << " lines of " << c.length << ", flush every " << c.flush_every);
        std::wstring expected;
        batched_pane actual;
        for (size_t i = 0; i < c.lines; ++i) {
            std::wstring line = numbered(i, c.length);
            add_one_by_one(expected, line);
            actual.add(line);
            if (c.flush_every && (i + 1) % c.flush_every == 0)
                actual.flush();
        }
        actual.flush();
        EXPECT_EQ(actual.replaced, c.flood);
        if (!c.flood) {
            EXPECT_EQ(actual.pane.size(), expected.size());
            EXPECT_TRUE(actual.pane == expected);
            continue;
        }
        const std::wstring& got = actual.pane;
        EXPECT_GE(got.size(), pane_batch_chars / 2 - c.length - 2);
        EXPECT_LT(got.size(), (size_t)pane_batch_chars);
        ASSERT_LE(got.size(), expected.size());
        EXPECT_TRUE(expected.compare(expected.size() - got.size(), got.size(), got) == 0);   // a tail of it
        EXPECT_TRUE(expected.size() == got.size() || expected[expected.size() - got.size() - 1] == L'\n');
    }
}

TEST(PaneBatch, CutsOnlyWhenThePaneHoldsMoreThan60000)
{
    std::unique_ptr<pane_batch> b(new pane_batch());
    pane_batch_begin(b.get(), 60000);
    pane_batch_add(b.get(), L"a");
    EXPECT_EQ(b->cut, 0u);   // exactly 60000: nothing removed
    pane_batch_add(b.get(), L"b");
    EXPECT_EQ(b->cut, 20000u);
    EXPECT_EQ(b->pane_length, 60000u + 3 - 20000 + 3);
    EXPECT_STREQ(b->text, L"a\r\nb\r\n");
}
