#include "setup/line_protocol.h"
#include "window/pane_content.h"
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

// A control that takes the content's updates as the window makes them.
struct control {
    std::wstring text;
    int replaced = 0;
    void update(pane_content* content)
    {
        apply(pane_content_update(content));
    }
    void apply(const pane_update& u)
    {
        if (u.replace) {
            ++replaced;
            text = u.append;
        } else {
            ASSERT_LE(u.cut, text.size());
            text.erase(0, u.cut);
            // The control lays out again what stays behind a cut: no more
            // than one step's text.
            if (u.cut > 0) {
                EXPECT_LE(text.size(), (size_t)pane_step_chars);
            }
            ASSERT_EQ(u.keep, text.size());   // the caret goes to the end
            text += u.append;
        }
        EXPECT_EQ(u.length, text.size());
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
TEST(PaneContent, EachUpdateLeavesTheTextOfAddingLinesOneByOne)
{
    struct { size_t lines, length, update_every; bool replaced; } cases[] = {
        // Past 60000 characters a cut-back replaces the control's text: a
        // cut would have it lay out the 40000 behind it again.
        {700, 98, 1, true},        // a trickle: one line an update, cut-backs as they come
        {700, 98, 37, true},       // a few lines an update
        {700, 98, 450, true},
        {300, 2047, 1, true},      // the longest shown lines
        {300, 2100, 7, true},      // longer ones are shown cut at 2047
        {3000, 0, 300, false},     // empty lines: never cut back
        {500, 98, 1, false},       // 50000 characters: additions only
        {700, 98, 650, true},      // the text outran the control: replaced
        {20000, 30, 2500, true},
        {5000, 30, 0, true},       // never updated before the end
        {0, 10, 0, false},         // nothing shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lines << " lines of " << c.length << ", update every "
                                          << c.update_every);
        std::unique_ptr<pane_content> content(new pane_content());
        pane_content_begin(content.get());
        std::wstring expected;
        control pane;
        for (size_t i = 0; i < c.lines; ++i) {
            std::wstring line = numbered(i, c.length);
            add_one_by_one(expected, line);
            pane_content_add(content.get(), line.c_str());
            if (c.update_every && (i + 1) % c.update_every == 0) {
                ASSERT_TRUE(pane_content_waiting(content.get()));
                pane.update(content.get());
                ASSERT_TRUE(pane.text == expected) << "after line " << i;
                ASSERT_TRUE(std::wstring(content->text, content->length) == expected);
                EXPECT_FALSE(pane_content_waiting(content.get()));
            }
        }
        if (pane_content_waiting(content.get()))
            pane.update(content.get());
        EXPECT_EQ(pane.text.size(), expected.size());
        EXPECT_TRUE(pane.text == expected);
        EXPECT_EQ(pane.replaced > 0, c.replaced);
        EXPECT_LE(content->length, (size_t)pane_trim_above + protocol_text_chars + 1);
    }
}

TEST(PaneContent, CutsOnlyWhenTheTextHoldsMoreThan60000)
{
    // 30 lines of 1998 characters and CR LF: exactly 60000.
    std::wstring long_line(1998, L'a');
    struct { size_t extra; size_t after; } cases[] = {{0, 60006}, {1, 40007}};
    for (const auto& c : cases) {
        std::unique_ptr<pane_content> b(new pane_content());
        pane_content_begin(b.get());
        for (int i = 0; i < 30; ++i)
            pane_content_add(b.get(), (long_line + std::wstring(i == 29 ? c.extra : 0, L'b')).c_str());
        control pane;
        pane.update(b.get());
        pane_content_add(b.get(), L"line");
        pane.update(b.get());
        EXPECT_EQ(b->length, c.after) << c.extra;
        EXPECT_EQ(pane.text.size(), c.after) << c.extra;
        EXPECT_EQ(pane.text.substr(pane.text.size() - 6), L"line\r\n");
        // An addition does; a cut-back replaces the text (a cut would have
        // the control lay out the 40000 characters behind it again).
        EXPECT_EQ(pane.replaced, c.extra ? 1 : 0);
    }
}

// While output flows, an update adds to the control what is small enough;
// after more, the control shows only the newest whole lines, and the next
// whole update puts everything back.
TEST(PaneContent, NewestLinesCheaplyThenTheWholeText)
{
    std::unique_ptr<pane_content> content(new pane_content());
    pane_content_begin(content.get());
    std::wstring expected;
    control pane;
    auto add = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            std::wstring line = numbered(expected.size(), 98);
            add_one_by_one(expected, line);
            pane_content_add(content.get(), line.c_str());
        }
    };
    auto newest = [&]() { pane.apply(pane_content_update_newest(content.get(), 6000)); };

    add(59);   // 5900 characters: added as they are
    newest();
    EXPECT_TRUE(pane.text == expected);
    EXPECT_EQ(pane.replaced, 0);
    add(540);   // to 59900 characters
    newest();   // more than 6000: the newest 60 lines only
    EXPECT_EQ(pane.replaced, 1);
    EXPECT_EQ(pane.text, expected.substr(expected.size() - 6000));
    EXPECT_TRUE(pane_content_waiting(content.get()));
    EXPECT_FALSE(pane_content_behind(content.get()));
    add(1);     // a small addition to the newest lines: added to them
    EXPECT_TRUE(pane_content_behind(content.get()));
    newest();
    EXPECT_EQ(pane.replaced, 1);
    EXPECT_EQ(pane.text, expected.substr(expected.size() - 6100));
    add(59);    // up to 12000 in all: added too
    newest();
    EXPECT_EQ(pane.replaced, 1);
    EXPECT_EQ(pane.text, expected.substr(expected.size() - 12000));
    add(1);     // beyond: the newest 60 again
    newest();
    EXPECT_EQ(pane.replaced, 2);
    EXPECT_EQ(pane.text, expected.substr(expected.size() - 6000));
    pane.update(content.get());   // the whole text at once
    EXPECT_EQ(pane.replaced, 3);
    EXPECT_TRUE(pane.text == expected);
    EXPECT_FALSE(pane_content_waiting(content.get()));
    add(59);    // past 60000: a cut and an addition
    newest();
    EXPECT_EQ(pane.replaced, 3);
    EXPECT_TRUE(pane.text == expected);
    EXPECT_FALSE(pane_content_waiting(content.get()));

    // A line longer than the newest lines may hold is shown whole.
    std::wstring long_line(2500, L'y');
    for (int i = 0; i < 4; ++i) {
        add_one_by_one(expected, long_line);
        pane_content_add(content.get(), long_line.c_str());
    }
    newest();
    std::wstring shown = long_line.substr(0, protocol_text_chars - 1) + L"\r\n";
    EXPECT_EQ(pane.text, shown + shown);
    // With a view that takes fewer characters than the newest line: that
    // line alone, whole.
    add_one_by_one(expected, long_line);
    pane_content_add(content.get(), long_line.c_str());
    pane.apply(pane_content_update_newest(content.get(), 500));
    EXPECT_EQ(pane.text, shown);
}

// The newest lines fill the view: its rows times its columns and a quarter,
// within bounds.
TEST(PaneContent, TailFillsTheView)
{
    struct { long rows, columns; size_t tail; } cases[] = {
        {19, 80, 1900},                    // the window as it opens
        {3, 20, pane_least_tail_chars},    // a tiny view: the least
        {0, 80, pane_least_tail_chars},    // minimized
        {-5, 80, pane_least_tail_chars},
        {60, 200, pane_tail_chars},        // a large view: the most
        {2000000000L, 2000000000L, pane_tail_chars},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pane_tail_for_view(c.rows, c.columns), c.tail) << c.rows << " x " << c.columns;
}

// The rest grows with the update's time on the clock (the window thread's
// own time when a coarse clock gives more), up to half a second: a thread
// kept waiting for the processor within an update rests as long as one
// that worked throughout.
TEST(PaneContent, RestGrowsWithTheUpdatesTimeUpToItsLongest)
{
    struct { uint64_t work, took, rest; } rests[] = {
        {0, 0, 0}, {1, 1, 8}, {30, 30, 240}, {62, 62, 496}, {63, 63, 500}, {100000, 100000, 500},
        {UINT64_MAX, UINT64_MAX, 500},
        {10, 40, 320}, {10, 62, 496}, {10, 63, 500}, {0, UINT64_MAX, 500},   // kept waiting
        {16, 0, 128}, {UINT64_MAX, 0, 500},                                   // a coarse clock
    };
    for (const auto& r : rests)
        EXPECT_EQ(pane_rest_ms(r.work, r.took), r.rest) << r.work << " ms of work in " << r.took << " ms";
}

// When the control is due, and for what: the newest lines after the rest
// (and with lines waiting the shortest lag), or once the output has paused;
// the whole text once it shows the newest line, the output has paused and
// the rest is over.
TEST(PaneContent, DueForTheNewestLinesThenForTheWholeText)
{
    // A control that lacks the newest line, and one that shows only the
    // newest lines.
    std::unique_ptr<pane_content> behind(new pane_content()), newest(new pane_content());
    for (pane_content* b : {behind.get(), newest.get()}) {
        pane_content_begin(b);
        for (int i = 0; i < 100; ++i)
            pane_content_add(b, std::wstring(98, L'x').c_str());
        pane_content_update_newest(b, 6000);
    }
    pane_content_add(behind.get(), L"the newest");

    const uint64_t never = pane_never;
    // control; lagging since, newest line, resting until; now, lines waiting -> wait, whole
    struct {
        const pane_content* content; pane_times times; uint64_t now; int waiting; uint64_t wait; int whole;
    } cases[] = {
        {behind.get(), {1000, 1000, 0}, 1000, 0, 0, 0},        // caught up, no rest: at once
        {behind.get(), {900, 990, 1500}, 1000, 0, 90, 0},      // caught up while resting: once the output paused
        {behind.get(), {900, 900, 1500}, 1000, 0, 0, 0},       // ... for 100 ms
        {behind.get(), {900, 990, 1050}, 1000, 0, 50, 0},      // or once the rest is over, if sooner
        {behind.get(), {900, 1000, 0}, 1000, 1, 150, 0},       // lines waiting: not before 250 ms of lag
        {behind.get(), {700, 1000, 0}, 1000, 1, 0, 0},
        {behind.get(), {700, 1000, 1400}, 1000, 1, 400, 0},    // ... nor before the rest is over
        {newest.get(), {700, 1000, 0}, 1000, 1, never, 0},     // the newest shown, lines coming: nothing
        {newest.get(), {700, 1000, 0}, 1000, 0, 100, 1},       // the whole text once the output paused
        {newest.get(), {700, 1000, 1400}, 1000, 0, 400, 1},    // ... and the rest is over
        {newest.get(), {700, 1000, 1400}, 2000, 0, 0, 1},
    };
    for (const auto& c : cases) {
        pane_due due = pane_update_due(c.content, &c.times, c.now, c.waiting);
        EXPECT_EQ(due.wait, c.wait) << c.now << " " << c.times.newest_line << " " << c.times.rest_until;
        EXPECT_EQ(due.whole, c.whole) << c.now << " " << c.times.newest_line << " " << c.times.rest_until;
    }
}

TEST(PaneContent, CutBackAbove60000)
{
    EXPECT_EQ(pane_chars_to_remove(60000), 0u);
    EXPECT_EQ(pane_chars_to_remove(60001), 20000u);
}

// The pieces an update puts into the control one call at a time: at most
// pane_step_chars each, ending at a line end where one lies within them,
// never between the two halves of a surrogate pair, and together the whole
// text.
TEST(PaneContent, PiecesOfAStepEachEndingAtALineEndWhereTheyCan)
{
    std::wstring lines;
    for (int i = 0; i < 40; ++i)
        lines += numbered(i, 98) + L"\r\n";
    std::wstring one_long(3 * pane_step_chars, L'z');
    std::wstring pair_at_the_cut = std::wstring(pane_step_chars - 1, L'q') + L"\xD83D\xDE00" + L"tail";
    struct { const char* name; std::wstring text; size_t from; std::vector<size_t> ends; } cases[] = {
        {"lines", lines, 0, {500, 1000, 1500, 2000, 2500, 3000, 3500, 4000}},
        {"from within", lines, 250, {700, 1200, 1700, 2200, 2700, 3200, 3700, 4000}},
        {"no line end", one_long, 0, {512, 1024, 1536}},
        {"a surrogate pair at the step", pair_at_the_cut, 0, {511, pair_at_the_cut.size()}},
        {"short", L"ab\r\n", 0, {4}},
        {"empty", L"", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> ends;
        for (size_t from = c.from; from < c.text.size();) {
            size_t end = pane_piece_end(c.text.c_str(), c.text.size(), from);
            ASSERT_GT(end, from);
            ASSERT_LE(end - from, (size_t)pane_step_chars);
            ends.push_back(end);
            from = end;
        }
        EXPECT_EQ(ends, c.ends);
    }
}
