// The control layout for any client size and DPI Windows can report (and
// far beyond): MulDiv's rounding, no arithmetic overflow, the rows in order,
// and every control inside the client area without overlap once the client
// is large enough to hold them.
// Input: width, height and DPI, four bytes each.
#include "fuzz_support.h"
#include "window/control_layout.h"
#include <string.h>

namespace {
// MulDiv(value, dpi, 96): the exact quotient rounded half away from zero.
int mul_div_96(int value, int dpi)
{
    long long p = (long long)value * dpi;
    long long magnitude = (2 * (p < 0 ? -p : p) + 96) / 192;
    return (int)(p < 0 ? -magnitude : magnitude);
}

int right(const control_rect& r) { return r.x + r.width; }
int bottom(const control_rect& r) { return r.y + r.height; }

bool inside(const control_rect& r, int width, int height)
{
    return r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0 && right(r) <= width && bottom(r) <= height;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 12)
        return 0;
    unsigned raw[3];
    memcpy(raw, data, sizeof raw);
    int width = (int)(raw[0] % (1u << 24)), height = (int)(raw[1] % (1u << 24));
    int dpi = (int)(raw[2] % (96u * 64));   // up to 64 times 96 DPI; 0 when a query failed

    for (int v : {12, 70, 74, 28, 200, 120, 8, 100, 10, 20, 22, 18, 26, 640, 460, -70, width, height})
        FUZZ_CHECK(scale_96(v, dpi) == mul_div_96(v, dpi));

    control_layout l = compute_layout(width, height, dpi);
    const control_rect* all[] = {&l.intro_label, &l.choose_button, &l.open_logs_button, &l.close_button,
                                 &l.status_label, &l.progress_bar, &l.output_pane};
    int m = scale_96(12, dpi);

    // The rows from top to bottom, each below the one before.
    FUZZ_CHECK(l.intro_label.y == m && l.intro_label.x == m);
    FUZZ_CHECK(l.choose_button.y >= bottom(l.intro_label));
    FUZZ_CHECK(l.open_logs_button.y == l.choose_button.y && l.close_button.y == l.choose_button.y);
    FUZZ_CHECK(l.status_label.y >= bottom(l.choose_button));
    FUZZ_CHECK(l.progress_bar.y >= bottom(l.status_label));
    FUZZ_CHECK(l.output_pane.y >= bottom(l.progress_bar));
    // Full-width controls keep the margins; the pane runs to the bottom margin.
    for (const control_rect* r : {&l.intro_label, &l.status_label, &l.progress_bar, &l.output_pane})
        FUZZ_CHECK(r->x == m && right(*r) == width - m);
    FUZZ_CHECK(right(l.close_button) == width - m);
    FUZZ_CHECK(bottom(l.output_pane) == height - m);
    // The buttons: "Open logs folder" before "Close" with a gap.
    FUZZ_CHECK(right(l.open_logs_button) + scale_96(8, dpi) == l.close_button.x);

    // A client that holds the buttons side by side and a pane of some height:
    // everything inside it, nothing overlapping.
    bool roomy = l.choose_button.x + l.choose_button.width <= l.open_logs_button.x && l.output_pane.height >= 0;
    if (roomy) {
        for (const control_rect* r : all)
            FUZZ_CHECK(inside(*r, width, height));
        for (size_t i = 0; i < 7; ++i)
            for (size_t j = i + 1; j < 7; ++j) {
                const control_rect &a = *all[i], &b = *all[j];
                bool apart = right(a) <= b.x || right(b) <= a.x || bottom(a) <= b.y || bottom(b) <= a.y;
                FUZZ_CHECK(apart || a.width == 0 || a.height == 0 || b.width == 0 || b.height == 0);
            }
    }
    // Wider is wider: the layout at one more pixel moves only the right-hand side.
    if (width < (1 << 24)) {
        control_layout w = compute_layout(width + 1, height, dpi);
        FUZZ_CHECK(w.output_pane.width == l.output_pane.width + 1 && w.close_button.x == l.close_button.x + 1);
        FUZZ_CHECK(w.choose_button.x == l.choose_button.x && w.output_pane.height == l.output_pane.height);
    }
    return 0;
}
