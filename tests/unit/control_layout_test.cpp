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

}  // namespace
