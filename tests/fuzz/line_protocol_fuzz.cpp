// The setup output's line protocol from raw bytes: cut into lines in
// arbitrary read sizes, each line's first bytes converted from UTF-8 and
// classified as the window does it.
// Input: a count k, k read sizes (two bytes each, used in turn), the output.
#include "fuzz_support.h"
#include "setup/line_cutter.h"
#include "setup/line_protocol.h"
#include <string.h>
#include <wchar.h>
#include <memory>

namespace {
struct event {
    setup_line_kind kind;
    std::wstring rest;
    bool shown;
    std::wstring pane;
    bool operator==(const event& o) const
    {
        return kind == o.kind && rest == o.rest && shown == o.shown && pane == o.pane;
    }
};

bool begins(const std::wstring& text, const wchar_t* keyword)
{
    return text.compare(0, wcslen(keyword), keyword) == 0;
}

void handle(void* context, const char* line, size_t length)
{
    std::vector<event>* events = (std::vector<event>*)context;
    FUZZ_CHECK(line[length] == '\0');
    // Only the first bytes count, up to a zero byte; one unit at most per byte.
    size_t bytes = strnlen(line, protocol_bytes);
    std::wstring converted = utf8_to_utf16(line, bytes);
    FUZZ_CHECK(converted.size() <= protocol_text_chars - 1);
    // Exactly the text and its terminator, so that reading past it is caught.
    std::unique_ptr<wchar_t[]> text(new wchar_t[converted.size() + 1]);
    wmemcpy(text.get(), converted.c_str(), converted.size() + 1);

    const wchar_t* rest = nullptr;
    setup_line_kind kind = classify_setup_line(text.get(), &rest);
    FUZZ_CHECK(rest >= text.get() && rest <= text.get() + converted.size());

    // The keywords: a prefix with its space for three, the whole line for two.
    struct { const wchar_t* keyword; setup_line_kind kind; } prefixed[] = {
        {L"@progress ", setup_line_progress}, {L"@stage ", setup_line_stage}, {L"@error ", setup_line_error}};
    setup_line_kind want = setup_line_plain;
    size_t skip = 0;
    for (const auto& p : prefixed)
        if (begins(converted, p.keyword))
            want = p.kind, skip = wcslen(p.keyword);
    if (converted == L"@need-iso")
        want = setup_line_need_iso;
    if (converted == L"@done")
        want = setup_line_done;
    FUZZ_CHECK(kind == want);
    FUZZ_CHECK(rest == text.get() + skip);

    int shown = setup_line_shown(kind);
    FUZZ_CHECK(shown == (kind != setup_line_progress && kind != setup_line_need_iso && kind != setup_line_done));
    const wchar_t* pane = pane_text(text.get());
    FUZZ_CHECK(pane == text.get() + (converted.size() > 0 && converted[0] == L'@' ? 1 : 0));
    events->push_back({kind, rest, shown != 0, pane});
}

std::vector<event> run(const std::string& output, const std::vector<size_t>& sizes)
{
    std::vector<event> events;
    line_cutter cutter;
    cutter_begin(&cutter);
    size_t at = 0;
    for (size_t i = 0; at < output.size(); ++i) {
        size_t n = std::min(sizes[i % sizes.size()], output.size() - at);
        cutter_feed(&cutter, output.data() + at, n, handle, &events);
        at += n;
    }
    cutter_finish(&cutter, handle, &events);
    return events;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<size_t> sizes = take_read_sizes(data, size, setup_read_bytes);
    const std::string output((const char*)data, size);

    // The script's messages do not depend on how the pipe hands its bytes over.
    std::vector<event> events = run(output, sizes);
    FUZZ_CHECK(events == run(output, {setup_read_bytes}));

    // "@done" and "@need-iso" are seen when a line holds exactly that up to
    // a zero byte, CR aside; a line longer than the limit goes on as a new one.
    bool done = false, need_iso = false;
    std::string line;
    auto end_line = [&] {
        std::string text = line.substr(0, line.find('\0'));
        done = done || text == "@done";
        need_iso = need_iso || text == "@need-iso";
        line.clear();
    };
    for (char c : output) {
        if (c == '\n') {
            end_line();
        } else if (c != '\r') {
            if (line.size() == setup_line_max)
                end_line();
            line += c;
        }
    }
    end_line();
    bool seen_done = false, seen_need_iso = false;
    for (const event& e : events) {
        seen_done = seen_done || e.kind == setup_line_done;
        seen_need_iso = seen_need_iso || e.kind == setup_line_need_iso;
    }
    FUZZ_CHECK(seen_done == done);
    FUZZ_CHECK(seen_need_iso == need_iso);
    return 0;
}
