// The control layout for any client size and DPI Windows can report (and
// far beyond): MulDiv's rounding, no arithmetic overflow, the rows in order,
// and every control inside the client area without overlap once the client
// is large enough to hold them; texts that need more grow their controls,
// texts that fit change nothing, and the client size asked for holds all.
// The window's rectangle for what the texts need stays on the work area,
// holds the need where the work area allows, and is the rectangle itself
// where that holds the need already.
// Input: width, height and DPI, four bytes each, then optionally what the
// texts need (text_needs, seven times four bytes), then the work area and
// the window's rectangle (eight times four bytes; the need is width by
// height).
#include "fuzz_support.h"
#include "window/control_layout.h"
#include <string.h>
#include <algorithm>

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
    text_needs needs = {};
    if (size >= 12 + 7 * 4) {
        unsigned n[7];
        memcpy(n, data + 12, sizeof n);
        int* fields[] = {&needs.choose_width, &needs.open_logs_width, &needs.close_width, &needs.button_height,
                         &needs.intro_height, &needs.status_width, &needs.status_height};
        for (int i = 0; i < 7; ++i)
            *fields[i] = (int)(n[i] % (1u << 20));   // a text far wider than any screen
    }

    for (int v : {12, 70, 74, 28, 200, 120, 8, 100, 10, 20, 22, 18, 26, 640, 460, -70, width, height})
        FUZZ_CHECK(scale_96(v, dpi) == mul_div_96(v, dpi));

    control_layout l = compute_layout(width, height, dpi, needs);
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
    // Every control at least its fixed length and what its text needs.
    control_layout fixed = compute_layout(width, height, dpi);
    FUZZ_CHECK(l.choose_button.width >= fixed.choose_button.width && l.choose_button.width >= needs.choose_width);
    FUZZ_CHECK(l.open_logs_button.width >= needs.open_logs_width && l.close_button.width >= needs.close_width);
    FUZZ_CHECK(l.choose_button.height >= fixed.choose_button.height && l.close_button.height >= needs.button_height);
    FUZZ_CHECK(l.intro_label.height >= fixed.intro_label.height && l.intro_label.height >= needs.intro_height);
    FUZZ_CHECK(l.status_label.height >= fixed.status_label.height && l.status_label.height >= needs.status_height);
    FUZZ_CHECK(l.intro_label.width == intro_width(width, dpi));
    // Texts that fit the fixed lengths leave the fixed layout as it is.
    bool fits = needs.choose_width <= fixed.choose_button.width && needs.open_logs_width <= fixed.open_logs_button.width &&
                needs.close_width <= fixed.close_button.width && needs.button_height <= fixed.choose_button.height &&
                needs.intro_height <= fixed.intro_label.height && needs.status_height <= fixed.status_label.height;
    if (fits)
        FUZZ_CHECK(memcmp(&l, &fixed, sizeof l) == 0);

    // The client size asked for: the status texts on one line, a pane of a
    // few lines, and room for the buttons side by side.
    int need_w = needed_client_width(dpi, needs), need_h = needed_client_height(dpi, needs);
    bool big_enough = width >= need_w && height >= need_h;
    if (big_enough) {
        FUZZ_CHECK(l.status_label.width >= needs.status_width);
        FUZZ_CHECK(l.output_pane.height >= scale_96(80, dpi));
    }

    bool roomy = l.choose_button.x + l.choose_button.width <= l.open_logs_button.x && l.output_pane.height >= 0;
    FUZZ_CHECK(!big_enough || roomy);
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
        control_layout w = compute_layout(width + 1, height, dpi, needs);
        FUZZ_CHECK(w.output_pane.width == l.output_pane.width + 1 && w.close_button.x == l.close_button.x + 1);
        FUZZ_CHECK(w.choose_button.x == l.choose_button.x && w.output_pane.height == l.output_pane.height);
    }
    if (size >= 12 + 7 * 4 + 8 * 4) {
        unsigned f[8];
        memcpy(f, data + 12 + 7 * 4, sizeof f);
        auto around = [](unsigned v, int range) { return (int)(v % (unsigned)range) - range / 2; };
        screen_rect work = {around(f[0], 1 << 16), around(f[1], 1 << 16), 0, 0};
        work.right = work.left + (int)(f[2] % 8192);
        work.bottom = work.top + (int)(f[3] % 8192);
        screen_rect rect = {work.left + around(f[4], 1 << 14), work.top + around(f[5], 1 << 14), 0, 0};
        rect.right = rect.left + (int)(f[6] % 16384);
        rect.bottom = rect.top + (int)(f[7] % 16384);
        int frame_x = scale_96(16, dpi), frame_y = scale_96(39, dpi);
        screen_rect got = fit_window_rect(rect, frame_x, frame_y, width, height, work);
        int w = got.right - got.left, h = got.bottom - got.top;
        int work_w = work.right - work.left, work_h = work.bottom - work.top;
        FUZZ_CHECK(got.left >= work.left && got.top >= work.top && got.right <= work.right && got.bottom <= work.bottom);
        FUZZ_CHECK(w == std::min(work_w, std::max(rect.right - rect.left, width + frame_x)));
        FUZZ_CHECK(h == std::min(work_h, std::max(rect.bottom - rect.top, height + frame_y)));
        bool holds = rect.right - rect.left >= width + frame_x && rect.bottom - rect.top >= height + frame_y;
        bool on_work = rect.left >= work.left && rect.top >= work.top && rect.right <= work.right &&
                       rect.bottom <= work.bottom;
        if (holds && on_work)
            FUZZ_CHECK(memcmp(&got, &rect, sizeof got) == 0);
    }
    return 0;
}
