#include "window/control_layout.h"
#include <gtest/gtest.h>

static bool operator==(const control_rect& a, const control_rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

static void PrintTo(const control_rect& r, std::ostream* os)
{
    *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

struct layout_case {
    int width, height, dpi;
    control_layout expected;
};

class ControlLayout : public ::testing::TestWithParam<layout_case> {};

TEST_P(ControlLayout, PlacesEveryControl)
{
    const layout_case& c = GetParam();
    control_layout got = compute_layout(c.width, c.height, c.dpi);
    EXPECT_EQ(got.intro_label, c.expected.intro_label);
    EXPECT_EQ(got.choose_button, c.expected.choose_button);
    EXPECT_EQ(got.open_logs_button, c.expected.open_logs_button);
    EXPECT_EQ(got.close_button, c.expected.close_button);
    EXPECT_EQ(got.status_label, c.expected.status_label);
    EXPECT_EQ(got.progress_bar, c.expected.progress_bar);
    EXPECT_EQ(got.output_pane, c.expected.output_pane);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlLayout,
    ::testing::Values(
        layout_case{600, 400, 96,
                    {{12, 12, 576, 70}, {12, 86, 200, 28}, {360, 86, 120, 28}, {488, 86, 100, 28},
                     {12, 124, 576, 20}, {12, 146, 576, 18}, {12, 172, 576, 216}}},
        layout_case{900, 600, 144,
                    {{18, 18, 864, 105}, {18, 129, 300, 42}, {540, 129, 180, 42}, {732, 129, 150, 42},
                     {18, 186, 864, 30}, {18, 219, 864, 27}, {18, 258, 864, 324}}},
        // A minimised window: nothing is clamped, sizes go below zero.
        layout_case{0, 0, 96,
                    {{12, 12, -24, 70}, {12, 86, 200, 28}, {-240, 86, 120, 28}, {-112, 86, 100, 28},
                     {12, 124, -24, 20}, {12, 146, -24, 18}, {12, 172, -24, -184}}},
        // 120 DPI: each value is rounded on its own (12.5 -> 13 for the status gap), so
        // the rows are not the scaled 96-DPI rows.
        layout_case{750, 500, 120,
                    {{15, 15, 720, 88}, {15, 108, 250, 35}, {450, 108, 150, 35}, {610, 108, 125, 35},
                     {15, 156, 720, 25}, {15, 184, 720, 23}, {15, 217, 720, 268}}}));

TEST(Scale96, RoundsHalvesAwayFromZeroLikeMulDiv)
{
    struct { int value, dpi, expected; } cases[] = {
        {70, 120, 88},     // 87.5
        {18, 120, 23},     // 22.5
        {10, 168, 18},     // 17.5
        {12, 100, 13},     // 12.5
        {13, 100, 14},     // 13.54
        {-70, 120, -88},   // -87.5
        {640, 144, 960},
        {460, 144, 690},
        {28, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scale_96(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
}

// Texts that need no more than the fixed lengths (the English labels and
// intro measured at each DPI need less) keep the fixed layout to the pixel.
TEST(ControlLayoutNeeds, TextsThatFitKeepTheFixedLayout)
{
    struct { int width, height, dpi; text_needs needs; } cases[] = {
        {600, 400, 96, {104, 92, 48, 19, 52, 330, 13}},
        {900, 600, 144, {156, 138, 72, 28, 78, 495, 20}},
        // Needs equal to the fixed lengths: still nothing moves.
        {750, 500, 120, {250, 150, 125, 35, 88, 720, 25}},
        {1280, 800, 192, {400, 240, 200, 56, 140, 0, 40}},
    };
    for (const auto& c : cases) {
        control_layout fixed = compute_layout(c.width, c.height, c.dpi);
        control_layout got = compute_layout(c.width, c.height, c.dpi, c.needs);
        const control_rect* a[] = {&fixed.intro_label, &fixed.choose_button, &fixed.open_logs_button,
                                   &fixed.close_button, &fixed.status_label, &fixed.progress_bar, &fixed.output_pane};
        const control_rect* b[] = {&got.intro_label, &got.choose_button, &got.open_logs_button,
                                   &got.close_button, &got.status_label, &got.progress_bar, &got.output_pane};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(*b[i], *a[i]) << "control " << i << " at " << c.dpi;
    }
}

// Longer labels widen their buttons, which keep their sides of the row; a
// taller intro, status line or button moves every row beneath by exactly
// the growth, and the pane gives the height back.
TEST(ControlLayoutNeeds, GrownTextsMoveWhatLiesBeneathOrBeside)
{
    // 96 DPI, 700 x 400: the choose label needs 260, open logs 170, close 130,
    // buttons 34 tall, the intro 96 tall, the status line 24.
    control_layout l = compute_layout(700, 400, 96, {260, 170, 130, 34, 96, 0, 24});
    EXPECT_EQ(l.intro_label, (control_rect{12, 12, 676, 96}));
    EXPECT_EQ(l.choose_button, (control_rect{12, 112, 260, 34}));        // 86 + 26
    EXPECT_EQ(l.open_logs_button, (control_rect{380, 112, 170, 34}));    // 688 - 130 - 8 - 170
    EXPECT_EQ(l.close_button, (control_rect{558, 112, 130, 34}));
    EXPECT_EQ(l.status_label, (control_rect{12, 156, 676, 24}));         // 112 + 34 + 10
    EXPECT_EQ(l.progress_bar, (control_rect{12, 182, 676, 18}));         // 156 + 22 + 4
    EXPECT_EQ(l.output_pane, (control_rect{12, 208, 676, 180}));

    // Only the buttons' widths grow: the rows stay.
    control_layout wide = compute_layout(600, 400, 144, {330, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(wide.choose_button, (control_rect{18, 129, 330, 42}));
    EXPECT_EQ(wide.output_pane.y, 258);
}

// The client size asked for holds every control with its text: inside the
// client, none overlapping, the pane still there; one pixel narrower and
// the button row would not fit.
TEST(ControlLayoutNeeds, NeededClientSizeHoldsEveryControl)
{
    struct { int dpi; text_needs needs; } cases[] = {
        {96, {}},
        {96, {310, 190, 120, 30, 120, 0, 0}},
        {144, {420, 260, 170, 44, 160, 900, 30}},   // the status text sets the width
        {192, {600, 330, 260, 60, 250, 0, 40}},
        {120, {251, 151, 126, 36, 89, 0, 26}},      // one over each fixed length
    };
    for (const auto& c : cases) {
        int w = needed_client_width(c.dpi, c.needs), h = needed_client_height(c.dpi, c.needs);
        control_layout l = compute_layout(w, h, c.dpi, c.needs);
        const control_rect* all[] = {&l.intro_label, &l.choose_button, &l.open_logs_button, &l.close_button,
                                     &l.status_label, &l.progress_bar, &l.output_pane};
        for (const control_rect* r : all) {
            EXPECT_GE(r->x, 0);
            EXPECT_GE(r->y, 0);
            EXPECT_LE(r->x + r->width, w) << c.dpi;
            EXPECT_LE(r->y + r->height, h) << c.dpi;
        }
        for (int i = 0; i < 7; ++i)
            for (int j = i + 1; j < 7; ++j) {
                const control_rect &a = *all[i], &b = *all[j];
                EXPECT_TRUE(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                            b.y + b.height <= a.y)
                    << i << " overlaps " << j << " at " << c.dpi;
            }
        EXPECT_GE(l.status_label.width, c.needs.status_width);
        EXPECT_GE(l.output_pane.height, scale_96(80, c.dpi));
        EXPECT_GE(l.choose_button.width, c.needs.choose_width);
        EXPECT_GE(l.intro_label.height, c.needs.intro_height);
        EXPECT_EQ(intro_width(w, c.dpi), l.intro_label.width);
        if (c.needs.status_width == 0) {
            control_layout narrower = compute_layout(w - 1, h, c.dpi, c.needs);
            EXPECT_LT(narrower.open_logs_button.x - (narrower.choose_button.x + narrower.choose_button.width),
                      scale_96(8, c.dpi));
        }
    }
}

}  // namespace

// The window's rectangle for what its texts need: the rectangle as it is
// (the one a DPI change suggests) where the client holds them, grown where
// it does not, and kept on the work area.
TEST(FitWindowRect, KeepsTheRectangleUnlessTheTextsNeedMoreAndStaysOnTheWorkArea)
{
    const screen_rect work = {0, 0, 1280, 760};
    struct {
        const char* name;
        screen_rect rect;
        int need_width, need_height;   // client size; the frame is 16 by 39
        screen_rect want;
    } cases[] = {
        {"texts that fit keep it", {100, 50, 740, 510}, 600, 400, {100, 50, 740, 510}},
        {"a smaller rectangle is not grown to any other size", {100, 50, 420, 280}, 304, 191, {100, 50, 420, 280}},
        {"wider texts widen it", {100, 50, 740, 510}, 700, 400, {100, 50, 816, 510}},
        {"taller texts lengthen it", {100, 50, 740, 510}, 600, 500, {100, 50, 740, 589}},
        {"grown past the right and bottom edges: moved back", {900, 600, 1100, 700}, 500, 300, {764, 421, 1280, 760}},
        {"larger than the work area: the work area", {10, 10, 1500, 900}, 100, 100, {0, 0, 1280, 760}},
        {"texts that need more than the work area: the work area", {0, 0, 640, 460}, 2000, 2000, {0, 0, 1280, 760}},
        {"left of and above the work area: moved inside", {-50, -20, 590, 440}, 100, 100, {0, 0, 640, 460}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen_rect got = fit_window_rect(c.rect, 16, 39, c.need_width, c.need_height, work);
        EXPECT_EQ(got.left, c.want.left);
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.right, c.want.right);
        EXPECT_EQ(got.bottom, c.want.bottom);
    }
    // A work area elsewhere (a second monitor left of the first).
    screen_rect left_monitor = {-1920, 0, 0, 1040};
    screen_rect got = fit_window_rect({-300, 900, 340, 1360}, 16, 39, 600, 400, left_monitor);
    EXPECT_EQ(got.left, -640);
    EXPECT_EQ(got.top, 580);
    EXPECT_EQ(got.right, 0);
    EXPECT_EQ(got.bottom, 1040);
}
