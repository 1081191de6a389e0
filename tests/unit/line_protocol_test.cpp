/*
 * Checks how a setup output line is classified, which text is handed on as its rest, and what the
 * pane shows for it. Each table row goes through classify_setup_line first; the kind it returns
 * then decides, through setup_line_shown, whether pane_text matters.
 */
#include "setup/line_protocol.h"
#include <gtest/gtest.h>
#include <string>

TEST(LineProtocol, Classifies)
{
    struct {
        const wchar_t* line;
        setup_line_kind kind;
        // Plain lines and the bare keywords @need-iso and @done give back the whole line, '@'
        // included.
        const wchar_t* rest;    // text after the keyword
        // Just one leading '@' is dropped, so "@@twice" shows as "@twice".
        const wchar_t* shown;   // what the pane shows, or null for nothing
    } cases[] = {
        {L"@progress 42", setup_line_progress, L"42", nullptr},
        {L"@progress -5", setup_line_progress, L"-5", nullptr},
        {L"@progress", setup_line_plain, L"@progress", L"progress"},
        {L"@stage Unpacking", setup_line_stage, L"Unpacking", L"stage Unpacking"},
        {L"@stage ", setup_line_stage, L"", L"stage "},
        {L"@error disc unreadable", setup_line_error, L"disc unreadable", L"error disc unreadable"},
        {L"@need-iso", setup_line_need_iso, L"@need-iso", nullptr},
        {L"@need-iso now", setup_line_plain, L"@need-iso now", L"need-iso now"},
        {L"@done", setup_line_done, L"@done", nullptr},
        {L"@done ", setup_line_plain, L"@done ", L"done "},
        {L"@DONE", setup_line_plain, L"@DONE", L"DONE"},
        {L"@Stage x", setup_line_plain, L"@Stage x", L"Stage x"},
        {L"@@twice", setup_line_plain, L"@@twice", L"@twice"},
        {L"mail a@b", setup_line_plain, L"mail a@b", L"mail a@b"},
        {L"", setup_line_plain, L"", L""},
    };
    for (const auto& c : cases) {
        // Every row expects a string, so a rest left null fails the comparison.
        const wchar_t* rest = nullptr;
        setup_line_kind kind = classify_setup_line(c.line, &rest);
        EXPECT_EQ(kind, c.kind) << c.line;
        EXPECT_STREQ(rest, c.rest) << c.line;
        if (c.shown) {
            EXPECT_TRUE(setup_line_shown(kind)) << c.line;
            EXPECT_STREQ(pane_text(c.line), c.shown) << c.line;
        } else {
            EXPECT_FALSE(setup_line_shown(kind)) << c.line;
        }
    }
}
