// The output pane's text against adding the lines one by one: the kept text
// (and the rule's own function, pane_add_line) always equals a plain model
// of the cut-back rule written from its description, and whenever the
// control is brought up to date (at fuzzed points), the edits it is given
// leave it holding exactly that text; brought to the newest lines instead
// (at other fuzzed points, for a fuzzed view), it holds the text's newest
// whole lines, no more than the view allows.
// Input: three bytes that say how many long lines come first (to reach the
// cut-back quickly), then three bytes a line: its length (two bytes), and a
// byte of content whose top bit brings the control up to date after the
// line, and whose next bit brings it to the newest lines.
#include "fuzz_support.h"
#include "setup/line_protocol.h"
#include "window/pane_content.h"
#include <wchar.h>
#include <memory>

namespace {
// The cut-back rule, written here from its description rather than taken
// from the pane: a pane that holds more than 60,000 characters loses its
// first 20,000 when the next line is added (so the cut lies at a line's end).
void add_by_description(std::wstring& text, const std::wstring& line)
{
    if (text.size() > 60000)
        text.erase(0, 20000);
    text += line;
    text += L"\r\n";
}

struct pane {
    std::wstring control;    // what the edit control holds
    std::wstring expected;   // what adding the lines one at a time leaves
    std::unique_ptr<pane_content> content{new pane_content()};
    // The line handed over ends at the buffer's end, so that reading past
    // it is caught (one buffer for every line: fresh memory is slow here).
    std::unique_ptr<wchar_t[]> exact{new wchar_t[protocol_text_chars]};
    std::unique_ptr<wchar_t[]> by_rule{new wchar_t[pane_content_chars]};
    size_t by_rule_length = 0;

    void reset()
    {
        control.clear();
        control.reserve(2 * 70000);
        expected.clear();
        expected.reserve(2 * 70000);
        pane_content_begin(content.get());
        by_rule[0] = L'\0';
        by_rule_length = 0;
    }

    void add(const std::wstring& line)
    {
        add_by_description(expected, line);
        wchar_t* copy = exact.get() + protocol_text_chars - 1 - line.size();
        wmemcpy(copy, line.c_str(), line.size() + 1);
        pane_content_add(content.get(), copy);
        by_rule_length = pane_add_line(by_rule.get(), by_rule_length, copy);

        // The whole texts are compared at each update; here the lengths and
        // the new line.
        size_t tail = line.size() + 2;
        FUZZ_CHECK(content->length < pane_content_chars && content->text[content->length] == L'\0');
        FUZZ_CHECK(content->length == expected.size());
        FUZZ_CHECK(expected.compare(expected.size() - tail, tail, content->text + content->length - tail) == 0);
        FUZZ_CHECK(by_rule_length == expected.size());
        FUZZ_CHECK(expected.compare(expected.size() - tail, tail, by_rule.get() + by_rule_length - tail) == 0);
        FUZZ_CHECK(pane_content_waiting(content.get()));
    }

    void apply(const pane_update& u)
    {
        FUZZ_CHECK(u.append != nullptr);
        if (u.replace) {
            control = u.append;
        } else {
            FUZZ_CHECK(u.cut <= control.size());
            control.erase(0, u.cut);
            FUZZ_CHECK(u.keep == control.size());
            FUZZ_CHECK(u.cut == 0 || control.size() <= pane_step_chars);   // what a cut lays out again
            control += u.append;
        }
        FUZZ_CHECK(control.size() == u.length);
    }

    // Brings the control up to date as the window does.
    void update()
    {
        FUZZ_CHECK(expected.compare(0, expected.size(), content->text) == 0);
        FUZZ_CHECK(expected.compare(0, expected.size(), by_rule.get()) == 0);
        apply(pane_content_update(content.get()));
        FUZZ_CHECK(control == expected);
        FUZZ_CHECK(!pane_content_waiting(content.get()));
    }

    // Brings the control to the newest lines, for a view of tail characters,
    // as the window does while output floods.
    void newest(size_t tail, size_t newest_line)
    {
        apply(pane_content_update_newest(content.get(), tail));
        size_t n = control.size();
        FUZZ_CHECK(n >= newest_line + 2);   // the newest line at least
        FUZZ_CHECK(n <= expected.size() && expected.compare(expected.size() - n, n, control) == 0);
        FUZZ_CHECK(n == expected.size() || expected[expected.size() - n - 1] == L'\n');
        FUZZ_CHECK(control == expected || n <= 2 * tail || n == newest_line + 2);
        FUZZ_CHECK(!pane_content_behind(content.get()));
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static pane p;
    p.reset();
    size_t count = 0;
    std::wstring line;
    for (size_t n = (data[0] | data[1] << 8 | data[2] << 16) % 64; count < n; ++count) {
        line.assign(std::to_wstring(count) + L":");
        line.resize(2000, L'x');
        p.add(line);
        if (data[1] & (1u << (count % 8)))
            p.update();
    }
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
            p.update();
        else if (content & 0x40)
            p.newest(data[at + 1] * 37u, line.size());
    }
    p.update();
    return 0;
}
