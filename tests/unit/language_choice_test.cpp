/*
 * Checks which of the offered languages is chosen for a player, and what is logged and set on the
 * thread because of it. A tag given by hand is tried first, then the display languages in their
 * order, and last English or, without it, the first language offered. The choice is an index into
 * the offered list with a reason and the matched tag; the two formatters turn it into a log line
 * and a zero-separated list. They must get the same tags that the choice was made from, since the
 * choice alone does not hold all they print.
 */
#include "lang/language_choice.h"
#include <gtest/gtest.h>
#include <wchar.h>
#include <string>
#include <vector>

namespace {

// Portuguese and Chinese are offered only with a region, so cutting a tag at its hyphen is not
// enough to find a parent: pt-PT would give pt, which is not in this list, yet it has to reach
// pt-BR.
const std::vector<const wchar_t*> all_offered = {L"en", L"de", L"fr", L"es", L"pt-BR", L"ru", L"ja", L"zh-CN", L"ar"};

// One row feeds both the choice and its log line, so a wrong reason shows up twice: in the enum
// and in the wording.
struct choice_case {
    const char* name;
    std::vector<const wchar_t*> preferred;   // the display languages, in order
    const wchar_t* by_hand;                  // --language, or null
    const wchar_t* chosen;
    language_reason reason;
    const wchar_t* line;                     // the log line; empty: none
};

// Runs one row through the choice and the log line. It passes no list of Windows' fallbacks, so
// the rows checked here depend on the player's own languages alone.
void check(const choice_case& c, const std::vector<const wchar_t*>& offered = all_offered)
{
    SCOPED_TRACE(c.name);
    language_choice choice = choose_language(offered.data(), offered.size(), c.by_hand, c.preferred.data(),
                                             c.preferred.size(), nullptr, 0);
    // A failed ASSERT returns from this function only: the bad index is not used, and the caller's
    // loop goes on to its next row.
    ASSERT_LT(choice.offered_index, offered.size());
    const wchar_t* tag = offered[choice.offered_index];
    EXPECT_STREQ(tag, c.chosen);
    EXPECT_EQ(choice.reason, c.reason);
    wchar_t line[200];
    // The return value tells whether a line is due. When none is, the buffer must still hold an
    // empty string, because it is compared below and starts out uninitialized.
    int due = format_language_line(line, 200, &choice, tag, c.by_hand, c.preferred.data(), c.preferred.size());
    EXPECT_EQ(due, c.line[0] != 0);
    EXPECT_STREQ(line, c.line);
}

// The locale names of the string tables' LANGIDs, as LCIDToLocaleName gives them.
const wchar_t* locale_of(const wchar_t* tag)
{
    // Holds the languages that the fallback test below ends up with; any other tag gives null. For
    // pt-BR the locale name equals the tag, which tests that the thread's list does not repeat it.
    static const wchar_t* const names[][2] = {{L"en", L"en-US"}, {L"de", L"de-DE"}, {L"fr", L"fr-FR"},
                                              {L"es", L"es-ES"}, {L"pt-BR", L"pt-BR"}, {L"ru", L"ru-RU"}};
    for (const auto& n : names)
        if (wcscmp(n[0], tag) == 0)
            return n[1];
    return nullptr;
}

}  // namespace

// Each display language is tried exactly and then by its parent before the next one is looked at,
// so the order of the player's list outweighs the quality of the match. For de-CH, fr: de-CH is
// not offered, its parent de is, and fr is never reached. For zh-TW, ja-JP the first has no match
// at all, and ja-JP leads to ja. Matching ignores case and takes an underscore for a hyphen, while
// the log quotes the tag as it was given.
TEST(LanguageChoice, DisplayLanguagesInOrderExactThenParentThenEnglish)
{
    // The line is empty only where English comes from a display language. English as the last
    // resort is logged with the whole list that failed, including an empty entry, hence the
    // "german, )" below.
    const choice_case cases[] = {
        // English from the display language: the log stays as it was.
        {"English Windows", {L"en-US"}, nullptr, L"en", language_display_parent, L""},
        {"British English", {L"en-GB", L"de-DE"}, nullptr, L"en", language_display_parent, L""},
        // The regional format never comes in: an English Windows with German
        // formats lists en-US alone, and speaks English.
        {"German formats, English Windows", {L"en-US"}, nullptr, L"en", language_display_parent, L""},
        {"German", {L"de-DE"}, nullptr, L"de", language_display_parent,
         L"language: de (display language de-DE, by its parent language)"},
        {"Austrian German", {L"de-AT", L"en-US"}, nullptr, L"de", language_display_parent,
         L"language: de (display language de-AT, by its parent language)"},
        {"bare tag, any case, underscore", {L"FR"}, nullptr, L"fr", language_display,
         L"language: fr (display language FR)"},
        {"underscore", {L"ja_JP"}, nullptr, L"ja", language_display_parent,
         L"language: ja (display language ja_JP, by its parent language)"},
        {"Canadian French", {L"fr-CA"}, nullptr, L"fr", language_display_parent,
         L"language: fr (display language fr-CA, by its parent language)"},
        {"Latin American Spanish", {L"es-419"}, nullptr, L"es", language_display_parent,
         L"language: es (display language es-419, by its parent language)"},
        {"Brazilian Portuguese", {L"pt-BR"}, nullptr, L"pt-BR", language_display,
         L"language: pt-BR (display language pt-BR)"},
        {"European Portuguese", {L"pt-PT"}, nullptr, L"pt-BR", language_display_parent,
         L"language: pt-BR (display language pt-PT, by its parent language)"},
        {"Simplified Chinese, Singapore", {L"zh-SG"}, nullptr, L"zh-CN", language_display_parent,
         L"language: zh-CN (display language zh-SG, by its parent language)"},
        {"Simplified Chinese, script tag", {L"zh-Hans-HK"}, nullptr, L"zh-CN", language_display_parent,
         L"language: zh-CN (display language zh-Hans-HK, by its parent language)"},
        // Traditional Chinese is not Simplified: the next display language, else English.
        {"Traditional Chinese, then Japanese", {L"zh-TW", L"ja-JP"}, nullptr, L"ja", language_display_parent,
         L"language: ja (display language ja-JP, by its parent language)"},
        {"Traditional Chinese alone", {L"zh-Hant-TW"}, nullptr, L"en", language_fallback,
         L"language: en (no display language on offer: zh-Hant-TW)"},
        {"Hong Kong", {L"zh-HK"}, nullptr, L"en", language_fallback,
         L"language: en (no display language on offer: zh-HK)"},
        {"Arabic, Egypt", {L"ar-EG"}, nullptr, L"ar", language_display_parent,
         L"language: ar (display language ar-EG, by its parent language)"},
        // Windows' fallback languages come after the first: the first that matches wins.
        {"Catalan, then Spanish", {L"ca-ES", L"es-ES"}, nullptr, L"es", language_display_parent,
         L"language: es (display language es-ES, by its parent language)"},
        // An exact match of a later language does not beat a parent match of an earlier one.
        {"Swiss German before French", {L"de-CH", L"fr"}, nullptr, L"de", language_display_parent,
         L"language: de (display language de-CH, by its parent language)"},
        {"nothing on offer", {L"ko-KR", L"th-TH"}, nullptr, L"en", language_fallback,
         L"language: en (no display language on offer: ko-KR, th-TH)"},
        {"no list at all", {}, nullptr, L"en", language_fallback, L"language: en (no display language on offer)"},
        // The first subtag must match whole: "e" is no English, "german" no German.
        {"no prefix matches", {L"e", L"german", L""}, nullptr, L"en", language_fallback,
         L"language: en (no display language on offer: e, german, )"},
        // A pseudo-language matches exactly only, and only where it is on offer.
        {"pseudo-language not on offer", {L"qps-ploc"}, nullptr, L"en", language_fallback,
         L"language: en (no display language on offer: qps-ploc)"},
    };
    for (const choice_case& c : cases)
        check(c);
}

// A tag given by hand goes through the same steps, exact and then parent. If it matches nothing,
// the reason is that of the display language or the fallback, so the formatter needs the tag
// itself to say that it was turned down. That also makes a line due for English, which would
// otherwise be silent. Null means that no tag was given; an empty one counts as given and unknown,
// and leaves two spaces in the line.
TEST(LanguageChoice, ByHandFirstAndAnUnknownTagFallsBackToTheDisplayLanguages)
{
    const choice_case cases[] = {
        {"exact", {L"en-US"}, L"de", L"de", language_by_hand, L"language: de (--language de)"},
        {"English by hand is logged too", {L"de-DE"}, L"en", L"en", language_by_hand,
         L"language: en (--language en)"},
        {"parent", {L"en-US"}, L"pt-PT", L"pt-BR", language_by_hand_parent,
         L"language: pt-BR (--language pt-PT, by its parent language)"},
        {"unknown, display language", {L"ja-JP"}, L"xx", L"ja", language_display_parent,
         L"language: ja (--language xx is not on offer; display language ja-JP, by its parent language)"},
        {"unknown, English display language", {L"en-US"}, L"klingon", L"en", language_display_parent,
         L"language: en (--language klingon is not on offer; display language en-US, by its parent language)"},
        {"unknown, nothing on offer", {L"ko-KR"}, L"zh-TW", L"en", language_fallback,
         L"language: en (--language zh-TW is not on offer; no display language on offer: ko-KR)"},
        {"empty tag", {L"fr-FR"}, L"", L"fr", language_display_parent,
         L"language: fr (--language  is not on offer; display language fr-FR, by its parent language)"},
    };
    for (const choice_case& c : cases)
        check(c);
}

TEST(LanguageChoice, OnlyWhatTheModuleOffersAndPseudoLanguagesExactly)
{
    // One of these pseudo-language tags is the beginning of the other, so a comparison by prefix
    // would take qps-plocm for qps-ploc.
    const std::vector<const wchar_t*> test_copy = {L"en", L"de", L"qps-ploc", L"qps-plocm"};
    const choice_case cases[] = {
        {"mirrored pseudo", {L"qps-plocm"}, nullptr, L"qps-plocm", language_display,
         L"language: qps-plocm (display language qps-plocm)"},
        {"by hand", {L"en-US"}, L"qps-ploc", L"qps-ploc", language_by_hand, L"language: qps-ploc (--language qps-ploc)"},
        // No parent rule between pseudo-languages.
        {"Asian pseudo", {L"qps-ploca"}, nullptr, L"en", language_fallback,
         L"language: en (no display language on offer: qps-ploca)"},
        // French is known, but this module carries no French table.
        {"known but not offered", {L"fr-FR", L"de-DE"}, nullptr, L"de", language_display_parent,
         L"language: de (display language de-DE, by its parent language)"},
    };
    for (const choice_case& c : cases)
        check(c, test_copy);
    // Without English on offer the first offered language is the last resort.
    const std::vector<const wchar_t*> no_english = {L"de", L"fr"};
    // This list lacks English, so the last resort has to be a position in the list and not a fixed
    // tag.
    check({"no English", {L"ko"}, nullptr, L"de", language_fallback, L"language: de (no display language on offer: ko)"},
          no_english);
}

// The lookup must compare the whole LANGID. Its low ten bits name only the primary language, and
// they are 4 for both 0x0804 and 0x0404, so a lookup by those bits would give Simplified Chinese
// to a reader of Traditional.
TEST(LanguageChoice, KnownLanguagesAndTheirDirection)
{
    struct {
        unsigned short langid;
        const wchar_t* tag;
        int rtl;
    } cases[] = {{0x0409, L"en", 0}, {0x0407, L"de", 0}, {0x0416, L"pt-BR", 0}, {0x0804, L"zh-CN", 0},
                 {0x0401, L"ar", 1}, {0x0501, L"qps-ploc", 0}, {0x09FF, L"qps-plocm", 1}};
    for (const auto& c : cases) {
        const known_language* l = language_by_langid(c.langid);
        // Ends the test on null, since the lines below read through the pointer.
        ASSERT_NE(l, nullptr) << c.langid;
        EXPECT_STREQ(l->tag, c.tag);
        EXPECT_EQ(l->rtl, c.rtl) << c.langid;
    }
    EXPECT_EQ(language_by_langid(0x0404), nullptr);   // Traditional Chinese: none of ours
    EXPECT_STREQ(known_languages[0].tag, L"en");
}

TEST(LanguageChoice, ALongListIsCutAndSaysSo)
{
    // The pointers gathered below point into these strings, so the vector must not change while
    // they are in use. Uncut, the line would take 44 characters of opening, 40 * 7 + 39 * 2 for
    // the tags and the closing bracket, 403 in all, against room for 99.
    std::vector<std::wstring> tags(40, L"xx-YYYY");
    std::vector<const wchar_t*> preferred;
    for (const std::wstring& t : tags)
        preferred.push_back(t.c_str());
    language_choice choice = choose_language(all_offered.data(), all_offered.size(), nullptr, preferred.data(),
                                             preferred.size(), nullptr, 0);
    wchar_t line[100];
    // A cut line still counts as due: the result is 1, and the closing bracket is kept behind the
    // dots.
    ASSERT_EQ(format_language_line(line, 100, &choice, L"en", nullptr, preferred.data(), preferred.size()), 1);
    std::wstring text(line);
    EXPECT_EQ(text.size(), 99u);   // the whole buffer
    EXPECT_EQ(text.substr(text.size() - 4), L"...)");
    EXPECT_EQ(text.rfind(L"language: en (no display language on offer: xx-YYYY", 0), 0u);
}

// The lists Windows gives a player (GetUserPreferredUILanguages, then
// GetThreadPreferredUILanguages with both MUI fallback flags, which adds
// each language's fallback and neutral languages and the system's UI
// language): a language interface pack falls back to its base language, as
// Windows itself does, and the log says so.
TEST(LanguageChoice, WindowsFallbacksOfTheDisplayLanguages)
{
    struct {
        const char* name;
        // The order of the second list decides, and the first tells which of its entries are the
        // player's own. For be-BY, en-US the own list alone would give English, but ru-RU stands
        // before en-US in the second, so Russian wins and is logged as a fallback of be-BY. The
        // same en-US is silent when the player listed it and is logged when Windows added it, as
        // in the Korean row.
        std::vector<const wchar_t*> own, with_fallbacks;
        const wchar_t* by_hand;
        const wchar_t* chosen;
        const wchar_t* line;
        // The matched tag comes first, then the locale name of the chosen language, then its own
        // tag, with nothing twice. For de-AT these are de-AT, de-DE and de. For pt-PT the last two
        // are both pt-BR, which leaves two entries. When the match is the bare tag itself, as with
        // the Galician es, it stands last, behind es-ES.
        const wchar_t* thread;   // zero-separated, as set on the thread
        size_t thread_count;
    } cases[] = {
        {"Catalan over Spanish", {L"ca-ES"}, {L"ca-ES", L"ca", L"es-ES", L"es", L"en-US", L"en"}, nullptr, L"es",
         L"language: es (display language ca-ES, by Windows' fallback es-ES, by its parent language)", L"es-ES\0es", 2},
        {"Basque over Spanish", {L"eu-ES"}, {L"eu-ES", L"eu", L"es-ES", L"es"}, nullptr, L"es",
         L"language: es (display language eu-ES, by Windows' fallback es-ES, by its parent language)", L"es-ES\0es", 2},
        {"Galician, neutral fallback", {L"gl-ES"}, {L"gl-ES", L"gl", L"es"}, nullptr, L"es",
         L"language: es (display language gl-ES, by Windows' fallback es)", L"es-ES\0es", 2},
        {"Kazakh over Russian", {L"kk-KZ"}, {L"kk-KZ", L"kk", L"ru-RU", L"ru", L"en-US", L"en"}, nullptr, L"ru",
         L"language: ru (display language kk-KZ, by Windows' fallback ru-RU, by its parent language)", L"ru-RU\0ru", 2},
        {"Belarusian over Russian", {L"be-BY", L"en-US"}, {L"be-BY", L"be", L"ru-RU", L"ru", L"en-US", L"en"},
         nullptr, L"ru",
         L"language: ru (display language be-BY, by Windows' fallback ru-RU, by its parent language)", L"ru-RU\0ru", 2},
        // The player's own languages keep their log line, English none.
        {"German", {L"de-DE"}, {L"de-DE", L"de", L"en-US", L"en"}, nullptr, L"de",
         L"language: de (display language de-DE, by its parent language)", L"de-DE\0de", 2},
        {"English", {L"en-US"}, {L"en-US", L"en"}, nullptr, L"en", L"", L"en-US\0en", 2},
        {"Austrian German", {L"de-AT"}, {L"de-AT", L"de", L"en-US"}, nullptr, L"de",
         L"language: de (display language de-AT, by its parent language)", L"de-AT\0de-DE\0de", 3},
        // English by Windows' fallback (the system's UI language) is told.
        {"Korean, English system", {L"ko-KR"}, {L"ko-KR", L"ko", L"en-US", L"en"}, nullptr, L"en",
         L"language: en (display language ko-KR, by Windows' fallback en-US, by its parent language)",
         L"en-US\0en", 2},
        // Traditional Chinese falls back to no Simplified, whatever Windows lists.
        {"Traditional Chinese", {L"zh-TW"}, {L"zh-TW", L"zh-Hant", L"zh", L"en-US", L"en"}, nullptr, L"en",
         L"language: en (display language zh-TW, by Windows' fallback en-US, by its parent language)",
         L"en-US\0en", 2},
        // Without the player's own list, Windows' stands for it.
        {"no own list", {}, {L"ca-ES", L"es-ES"}, nullptr, L"es",
         L"language: es (display language es-ES, by its parent language)", L"es-ES\0es", 2},
        // --language still comes first.
        {"by hand over a fallback", {L"ca-ES"}, {L"ca-ES", L"es-ES"}, L"fr", L"fr", L"language: fr (--language fr)",
         L"fr-FR\0fr", 2},
        {"by hand, a variant", {L"en-US"}, {L"en-US"}, L"pt-PT", L"pt-BR",
         L"language: pt-BR (--language pt-PT, by its parent language)", L"pt-PT\0pt-BR", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        language_choice choice = choose_language(all_offered.data(), all_offered.size(), c.by_hand, c.own.data(),
                                                 c.own.size(), c.with_fallbacks.data(), c.with_fallbacks.size());
        const wchar_t* tag = all_offered[choice.offered_index];
        EXPECT_STREQ(tag, c.chosen);
        wchar_t line[200];
        // Only the player's own list is passed on, so a tag that came from Windows' list, such as
        // es-ES, has to reach the line through the choice.
        format_language_line(line, 200, &choice, tag, c.by_hand, c.own.data(), c.own.size());
        EXPECT_STREQ(line, c.line);
        wchar_t thread[100];
        EXPECT_EQ(format_thread_languages(thread, 100, &choice, tag, locale_of(tag)), c.thread_count);
        size_t length = 0;
        // The expected text has zeros inside, so its length is summed entry by entry, each with
        // its zero: es-ES and es give 6 + 3 = 9.
        for (size_t i = 0; i < c.thread_count; ++i)
            length += wcslen(c.thread + length) + 1;
        // The one character more is the second zero, which closes the list.
        EXPECT_EQ(std::wstring(thread, length + 1), std::wstring(c.thread, length) + L'\0');
    }
}

// The thread's list fits its buffer or is left empty, never cut.
TEST(LanguageChoice, ThreadLanguagesFitOrNone)
{
    // Built by hand, without choose_language: the reason and the matched tag are set, and the rest
    // stays zero.
    language_choice choice = {};
    choice.reason = language_display_parent;
    wcscpy(choice.matched, L"de-AT");
    wchar_t out[16];
    // The three entries take 6 + 6 + 3 characters and the closing zero one more. Size 6 would hold
    // just the first entry, 12 the first two and 15 all three without the closing zero; each must
    // give an empty list. Size 2 is just enough for the two zeros of that empty list.
    for (size_t cap : {size_t(2), size_t(6), size_t(12), size_t(15), size_t(16)}) {
        SCOPED_TRACE(cap);
        // Filled anew each time, so that the two zeros of an empty list must have been written by
        // this call.
        wmemset(out, L'#', 16);
        size_t n = format_thread_languages(out, cap, &choice, L"de", L"de-DE");
        // "de-AT\0de-DE\0de\0\0" is 16 characters.
        EXPECT_EQ(n, cap >= 16 ? 3u : 0u);
        EXPECT_EQ(out[0] == 0 && out[1] == 0, n == 0);
    }
    // Reads what the last round left behind, so size 16 has to stay last in the loop.
    EXPECT_EQ(std::wstring(out, 16), std::wstring(L"de-AT\0de-DE\0de\0\0", 16));
}
