// The launcher in the player's language end to end: the real Lornvale.exe
// under Wine, whose display language follows LC_MESSAGES (tests/wine_env.sh
// makes those locales), and with --language.
#include "e2e/harness.h"
#include "e2e/ui_driver.h"
#include <gtest/gtest.h>

using namespace e2e;

namespace {

const wchar_t caption[] = L"Lornvale Dizido";   // the product name: never translated
const wchar_t reason[] = L"the disc image cannot be read";   // the script's own text: shown as it is

struct language_case {
    const char* name;
    std::string display;      // the display language the case needs (LC_MESSAGES); empty: the prefix's, English
    std::wstring args;
    std::wstring title;      // with the release version 0.1
    std::wstring choose;     // the Choose button
    std::wstring stopped;    // the status after a failed run
    std::wstring box_head;   // the failure box: the reason, then this, the folder, box_tail
    std::wstring box_tail;
    std::string log_line;    // the language line after the banner; empty: none at all
    bool rtl = false;        // right to left: each value inserted in an embedding of its own
};

// A value as a right-to-left text holds it: in a left-to-right embedding.
std::wstring embedded(const language_case& c, const std::wstring& value)
{
    return c.rtl ? L"\u202a" + value + L"\u202c" : value;
}

const std::wstring english_head = L"\n\nThe details are in logs\\launcher.log (in ";
const std::wstring english_tail = L"). If you report this, please attach that file.";

const language_case cases[] = {
    {"German", "de-DE", L"", L"Lornvale Dizido 0.1 - erster Start", L"Disc-Image wählen...",
     L"Abgebrochen. Lies die Meldung und wähle dann ein Disc-Image, um es erneut zu versuchen.",
     L"\n\nDie Details stehen in logs\\launcher.log (in ", L"). Wenn du das meldest, hänge bitte diese Datei an.",
     "language: de (display language de-DE, by its parent language)"},
    {"Japanese", "ja-JP", L"", L"Lornvale Dizido 0.1 - 初回起動", L"ディスク イメージを選択...",
     L"中断されました。メッセージを確認してから、ディスク イメージを選択してやり直してください。",
     L"\n\n詳細は logs\\launcher.log (", L" 内) にあります。報告する場合は、このファイルを添付してください。",
     "language: ja (display language ja-JP, by its parent language)"},
    // The title as Windows draws it, in a right-to-left embedding of its own.
    {"Arabic", "ar-EG", L"", L"\u202b\u202aLornvale Dizido\u202c \u202a0.1\u202c - التشغيل الأول\u202c",
     L"اختيار صورة القرص...", L"متوقف. اقرأ الرسالة، ثم اختر صورة قرص للمحاولة مرة أخرى.",
     L"\n\nالتفاصيل في \u202alogs\\launcher.log\u202c (في ", L"). إذا أبلغت عن هذا، فأرفق ذلك الملف.",
     "language: ar (display language ar-EG, by its parent language)", true},
    // By hand, over an English display language; an unknown tag falls back to it.
    {"--language ja", "", L"--language ja", L"Lornvale Dizido 0.1 - 初回起動", L"ディスク イメージを選択...",
     L"中断されました。メッセージを確認してから、ディスク イメージを選択してやり直してください。",
     L"\n\n詳細は logs\\launcher.log (", L" 内) にあります。報告する場合は、このファイルを添付してください。",
     "language: ja (--language ja)"},
    {"--language xx", "", L"--language xx", L"Lornvale Dizido 0.1 - first start", L"Choose disc image...",
     L"Stopped. See the message, then choose a disc image to try again.", english_head, english_tail,
     "language: en (--language xx is not on offer; display language en-US, by its parent language)"},
    // English from the display language: the log as it always was.
    {"English", "", L"", L"Lornvale Dizido 0.1 - first start", L"Choose disc image...",
     L"Stopped. See the message, then choose a disc image to try again.", english_head, english_tail, ""},
};

// Starts a release whose setup fails, checks the window's texts and the
// failure box in the case's language, closes it, and checks the log: English,
// with one line after the banner that says which language and why.
void check_language(const language_case& c, const std::wstring& suffix)
{
    SCOPED_TRACE(c.name);
    release r(suffix);
    r.setup_script("print @error the disc image cannot be read\nexit 3\n");
    launch l = r.start(c.args);
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    box b = answer_box(l.id, caption, IDOK);
    ASSERT_TRUE(b.found);
    EXPECT_EQ(b.text, embedded(c, reason) + c.box_head + embedded(c, r.dir()) + c.box_tail);
    EXPECT_TRUE(ui.wait_text(ui.status, c.stopped));
    EXPECT_EQ(ui_driver::text(ui.window), c.title);
    EXPECT_EQ(ui_driver::text(ui.choose), c.choose);
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);

    std::vector<std::string> log = r.log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("==== launcher 0.1 in ", 0), 0u);
    if (c.log_line.empty()) {
        for (const std::string& line : log)
            EXPECT_NE(line.rfind("language: ", 0), 0u) << line;
    } else {
        EXPECT_EQ(log[1], c.log_line);
    }
    EXPECT_TRUE(contains(log, "message: the disc image cannot be read"));
    EXPECT_TRUE(contains(log, "The details are in logs\\launcher.log (in " + utf8(r.dir()) +
                                  "). If you report this, please attach that file."));
}

}  // namespace

// --language over the English display language of the test prefix; an
// unknown tag falls back to it. Without it the log is as it always was.
TEST(WindowLanguage, ByHandOrFromTheDisplayLanguage)
{
    for (const language_case& c : cases)
        if (c.display.empty())
            check_language(c, L"-" + std::to_wstring(&c - cases));
}

// The display language from LC_MESSAGES: Wine takes it from the Unix
// environment this test program started with (one set in CreateProcess's
// environment block does not reach it), so tests/run_all.sh runs this test
// once per locale, with LV_E2E_LANGUAGE naming the case.
TEST(LocaleWindow, TheWindowAndItsBoxSpeakTheDisplayLanguage)
{
    const char* name = getenv("LV_E2E_LANGUAGE");
    if (!name || !name[0])
        GTEST_SKIP() << "run by tests/run_all.sh with LC_MESSAGES and LV_E2E_LANGUAGE (German, Japanese, Arabic)";
    const language_case* chosen = nullptr;
    for (const language_case& c : cases)
        if (!c.display.empty() && c.name == std::string(name))
            chosen = &c;
    ASSERT_NE(chosen, nullptr) << "no case " << name;
    // A locale that does not exist gives English: say so rather than test it.
    wchar_t languages[256] = L"";
    ULONG count = 0, size = 256;
    GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, languages, &size);
    ASSERT_EQ(utf8(languages), chosen->display) << "the test program's display language: is the locale made?";
    check_language(*chosen, L"");
}
