/*
 * Tells a line's kind from its keyword, matching case exactly, and hands back the text behind it;
 * which kinds the pane shows is a separate question, answered from the kind alone.
 */
#include "setup/line_protocol.h"
#include <wchar.h>

static int begins_with(const wchar_t* text, const wchar_t* keyword, size_t n)
{
    return wcsncmp(text, keyword, n) == 0;
}

setup_line_kind classify_setup_line(const wchar_t* text, const wchar_t** rest)
{
    // Each length counts the trailing space, so "@stage" alone stays plain, while "@stage " is a
    // stage with an empty rest.
    static const struct { const wchar_t* keyword; size_t length; setup_line_kind kind; } prefixed[] = {
        {L"@progress ", 10, setup_line_progress},
        {L"@stage ", 7, setup_line_stage},
        {L"@error ", 7, setup_line_error},
    };
    *rest = text;
    for (const auto& p : prefixed) {
        if (begins_with(text, p.keyword, p.length)) {
            *rest = text + p.length;
            return p.kind;
        }
    }
    if (wcscmp(text, L"@need-iso") == 0)
        return setup_line_need_iso;
    if (wcscmp(text, L"@done") == 0)
        return setup_line_done;
    return setup_line_plain;
}

int setup_line_shown(setup_line_kind kind)
{
    return kind != setup_line_progress && kind != setup_line_need_iso && kind != setup_line_done;
}

const wchar_t* pane_text(const wchar_t* text)
{
    return text[0] == L'@' ? text + 1 : text;
}
