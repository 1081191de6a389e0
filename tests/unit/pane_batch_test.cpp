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
    pane += line.substr(0, protocol_text_chars - 1) + L"\r\n";
}

// A control that takes the batch's updates as the window makes them.
struct control {
    std::wstring text;
    int replaced = 0;
    void update(pane_batch* batch)
    {
        pane_update u = pane_batch_update(batch);
        if (u.replace) {
            ++replaced;
            text = batch->text;
            return;
        }
        ASSERT_LE(u.cut, text.size());
        text.erase(0, u.cut);
        ASSERT_EQ(u.keep, text.size());   // the caret goes to the end
        text += u.append;
    }
};

std::wstring numbered(size_t i, size_t length)
{
    std::wstring s = std::to_wstring(i) + L":";
    s.resize(length, L'x');
    return s;
}
}  // namespace

// However seldom the control is brought up to date, each update leaves it
// with exactly what adding the lines one by one would have: a flood that
// never let the window catch up included.
TEST(PaneBatch, EachUpdateLeavesTheTextOfAddingLinesOneByOne)
{
    struct { size_t lines, length, update_every; bool replaced; } cases[] = {
        {700, 98, 1, false},       // a trickle: one line an update, cut-backs as they come
        {700, 98, 37, false},      // a few lines an update: a cut and an addition
        {700, 98, 450, false},
        {300, 2047, 1, false},     // the longest shown lines
        {300, 2100, 7, false},     // longer ones are shown cut at 2047
        {3000, 0, 300, false},     // empty lines
        {700, 98, 650, true},      // the text outran the control: replaced
        {20000, 30, 2500, true},
        {5000, 30, 0, true},       // never updated before the end
        {0, 10, 0, false},         // nothing shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lines << " lines of " << c.length << ", update every "
                                          << c.update_every);
        std::unique_ptr<pane_batch> batch(new pane_batch());
        pane_batch_begin(batch.get());
        std::wstring expected;
        control pane;
        for (size_t i = 0; i < c.lines; ++i) {
            std::wstring line = numbered(i, c.length);
            add_one_by_one(expected, line);
            pane_batch_add(batch.get(), line.c_str());
            if (c.update_every && (i + 1) % c.update_every == 0) {
                ASSERT_TRUE(pane_batch_waiting(batch.get()));
                pane.update(batch.get());
                ASSERT_TRUE(pane.text == expected) << "after line " << i;
                ASSERT_TRUE(std::wstring(batch->text, batch->length) == expected);
                EXPECT_FALSE(pane_batch_waiting(batch.get()));
            }
        }
        if (pane_batch_waiting(batch.get()))
            pane.update(batch.get());
        EXPECT_EQ(pane.text.size(), expected.size());
        EXPECT_TRUE(pane.text == expected);
        EXPECT_EQ(pane.replaced > 0, c.replaced);
        EXPECT_LE(batch->length, (size_t)pane_trim_above + protocol_text_chars + 1);
    }
}

TEST(PaneBatch, CutsOnlyWhenTheTextHoldsMoreThan60000)
{
    // 30 lines of 1998 characters and CR LF: exactly 60000.
    std::wstring long_line(1998, L'a');
    struct { size_t extra; size_t after; } cases[] = {{0, 60006}, {1, 40007}};
    for (const auto& c : cases) {
        std::unique_ptr<pane_batch> b(new pane_batch());
        pane_batch_begin(b.get());
        for (int i = 0; i < 30; ++i)
            pane_batch_add(b.get(), (long_line + std::wstring(i == 29 ? c.extra : 0, L'b')).c_str());
        control pane;
        pane.update(b.get());
        pane_batch_add(b.get(), L"line");
        pane.update(b.get());
        EXPECT_EQ(b->length, c.after) << c.extra;
        EXPECT_EQ(pane.text.size(), c.after) << c.extra;
        EXPECT_EQ(pane.text.substr(pane.text.size() - 6), L"line\r\n");
        EXPECT_EQ(pane.replaced, 0);   // a cut and an addition do
    }
}

// Quick updates leave the control free; long ones make it rest, stalls of
// the window much longer, never beyond the longest rest.
TEST(PaneBatch, RestGrowsWithWhatTheUpdateTook)
{
    struct { uint64_t took, rest; } rests[] = {
        {0, 0}, {10, 0}, {11, 20}, {30, 400}, {50, 800}, {51, 880}, {100, 4800}, {200, 10000}, {100000, 10000},
    };
    for (const auto& r : rests)
        EXPECT_EQ(pane_rest_ms(r.took), r.rest) << r.took;

    // now, lagging since, resting until, lines waiting -> wait
    struct { uint64_t now, lagging_since, rest_until; int waiting; uint64_t wait; } waits[] = {
        {1000, 1000, 0, 0, 0},          // caught up, no rest: at once
        {1000, 900, 1500, 0, 500},      // caught up while resting: once the rest is over
        {1000, 900, 0, 1, 150},         // lines waiting: not before 250 ms of lag
        {1000, 700, 0, 1, 0},
        {1000, 700, 3000, 1, 2000},     // ... nor before the rest is over
        {5000, 4900, 5000, 0, 0},
    };
    for (const auto& w : waits)
        EXPECT_EQ(pane_update_wait(w.now, w.lagging_since, w.rest_until, w.waiting), w.wait) << w.now << " " << w.rest_until;
}
