// The texts as the launcher reads them from its string tables, in process
// under Wine: English word for word, every language read whole (UTF-8 in the
// resource files read right), and the language chosen from the display
// languages alone.
#include "core/launcher_state.h"
#include "lang/language_choice.h"
#include "lang/ui_text.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct english_case {
    unsigned id;
    const wchar_t* text;
};

// The launcher's English texts word for word: the format strings as
// formatted, with their placeholders.
const english_case english[] = {
    {IDS_WINDOW_TITLE, L"%ls %ls - first start"},
    {IDS_INTRO,
     L"Lornvale Dizido %ls builds the game on this PC from your own copy. You need a disc image (.iso) of the North "
     L"American disc, VSPH-00417. The image is only read; nothing is downloaded. The first start takes a few minutes; "
     L"later starts go straight to the game."},
    {IDS_CHOOSE_BUTTON, L"Choose disc image..."},
    {IDS_OPEN_LOGS_BUTTON, L"Open logs folder"},
    {IDS_CLOSE_BUTTON, L"Close"},
    {IDS_CANCEL_BUTTON, L"Cancel"},
    {IDS_STATUS_CHECKING, L"Checking..."},
    {IDS_STATUS_READY, L"Ready."},
    {IDS_STATUS_READY_STARTING, L"Ready. Starting the game..."},
    {IDS_STATUS_CHOOSE_IMAGE, L"Choose your disc image to begin."},
    {IDS_STATUS_STOPPED, L"Stopped. See the message, then choose a disc image to try again."},
    {IDS_CLOSE_QUESTION, L"Stop the build? It will start again from the beginning next time."},
    {IDS_DIALOG_TITLE, L"Choose your Lornvale (NTSC-U, VSPH-00417) disc image"},
    {IDS_FILTER_ISO, L"PS2 disc images (*.iso)"},
    {IDS_FILTER_ALL, L"All files (*.*)"},
    {IDS_NAME_PROGRESS, L"Build progress"},
    {IDS_NAME_OUTPUT, L"Setup output"},
    {IDS_SESSION_END_REASON, L"Lornvale Dizido is building the game."},
    {IDS_SETUP_FAILED,
     L"%ls\n\nThe details are in logs\\launcher.log (in %ls). If you report this, please attach that file."},
    {IDS_BUILD_STOPPED, L"The build stopped."},
    {IDS_PARTS_MISSING, L"Parts of the release are missing (%ls). Please unzip the whole release again."},
    {IDS_SETUP_PATH_TOO_LONG,
     L"The game's folder or the disc image's path is too long. Please move them to a shorter path (e.g. C:\\Games)."},
    {IDS_PIPE_FAILED, L"CreatePipe failed (%lu)"},
    {IDS_PYTHON_NOT_STARTED, L"The bundled Python could not be started (Windows error %lu)."},
    {IDS_SETUP_OUT_OF_MEMORY, L"The setup was stopped: the launcher ran out of memory."},
    {IDS_SETUP_OUTPUT_UNREADABLE, L"The setup was stopped: its output could not be read (Windows error %lu)."},
    {IDS_FOLDER_NOT_PLAIN,
     L"Please move the Lornvale Dizido folder to a path with only plain English letters, digits and spaces (for "
     L"example C:\\Games\\Lornvale). The compiler cannot work in:\n\n%ls"},
    {IDS_FOLDER_TOO_LONG,
     L"The path of the Lornvale Dizido folder is too long. Please move the folder to a shorter path (for example "
     L"C:\\Games\\Lornvale). The folder is:\n\n%ls"},
    {IDS_FOLDER_NOT_WRITABLE,
     L"This folder cannot be written to:\n\n%ls\n\nPlease move the Lornvale Dizido folder somewhere you can write, "
     L"for example C:\\Games\\Lornvale or your Documents folder."},
    {IDS_ENGINE_MISSING, L"The engine folder is missing. Please unzip the whole release, keeping its folders."},
    {IDS_IMAGE_PATH_TOO_LONG,
     L"The disc image's path is too long. Please move the image to a shorter path (e.g. C:\\Games)."},
    {IDS_ALREADY_RUNNING, L"Lornvale Dizido is already running from this folder."},
    {IDS_ELEVATED_IMAGE,
     L"Lornvale Dizido runs as administrator and cannot take this disc image. Please choose it in its window."},
    {IDS_GAME_NOT_STARTED,
     L"The game could not be started (Windows error %lu).\n\nTry starting Lornvale.exe with --setup to build it "
     L"again. Details: logs\\launcher.log"},
    {IDS_GAME_STOPPED,
     L"The game stopped unexpectedly (exit status 0x%lx):\n\n%ls\n\nPlease report it (see README.txt, \"Reporting "
     L"bugs\") and attach logs\\play.log and logs\\launcher.log from the folder %ls."},
    {IDS_NO_REASON, L"(no reason in the log)"},
    {IDS_PLAY_LOG_NOT_WRITTEN, L"(the game's log could not be written)"},
    {IDS_CRASH_WITH_DUMP,
     L"The launcher stopped because of an error in the launcher itself.\n\nThe details are in logs\\launcher.log and "
     L"logs\\launcher-crash.dmp (in %ls). If you report this, please attach those two files."},
    {IDS_CRASH_WITHOUT_DUMP,
     L"The launcher stopped because of an error in the launcher itself.\n\nThe details are in logs\\launcher.log (in "
     L"%ls). If you report this, please attach that file."},
};

const wchar_t* english_text(unsigned id)
{
    for (const english_case& c : english)
        if (c.id == id)
            return c.text;
    return nullptr;
}

const wchar_t* fixed_list;       // what the stand-in of the display languages gives
const wchar_t* fixed_fallbacks;  // and of Windows' list with its fallbacks; null: the same

int fixed_languages(wchar_t* out, unsigned long cap, int with_fallbacks)
{
    const wchar_t* list = with_fallbacks && fixed_fallbacks ? fixed_fallbacks : fixed_list;
    size_t n = 0;
    while (list[n] || list[n + 1])
        ++n;
    if (n + 2 > cap)
        return 0;
    memcpy(out, list, (n + 2) * sizeof(wchar_t));
    return list[0] != 0;
}

class UiText : public testing::Test {
protected:
    void TearDown() override
    {
        ui_language_source = saved_source;
        fixed_fallbacks = nullptr;
        choose_ui_language_by_tag(L"en");
    }
    preferred_languages_fn saved_source = ui_language_source;
};

}  // namespace

TEST_F(UiText, EnglishWordForWordAndEveryIdCovered)
{
    ASSERT_TRUE(choose_ui_language_by_tag(L"en"));
    EXPECT_EQ(sizeof english / sizeof english[0], (size_t)(IDS_LAST - IDS_FIRST + 1)) << "a text without its case here";
    for (const english_case& c : english) {
        EXPECT_STREQ(ui_text_english(c.id), c.text) << "id " << c.id;
        EXPECT_STREQ(ui_text(c.id), c.text) << "id " << c.id;
    }
    EXPECT_STREQ(ui_text(IDS_LAST + 1), L"");   // never null
    EXPECT_STREQ(ui_text(0), L"");
}

// One word of each language, outside ASCII where the language is: the
// resource compiler read the file as UTF-8, and the table is the one the
// tag names. Every text of each is its own, none falls back to English.
TEST_F(UiText, EveryLanguageReadWhole)
{
    struct {
        const wchar_t* tag;
        const wchar_t* close;
        int rtl;
    } cases[] = {
        {L"de", L"Schlie\u00dfen", 0},        {L"fr", L"Fermer", 0},
        {L"es", L"Cerrar", 0},                {L"pt-BR", L"Fechar", 0},
        {L"ru", L"\u0417\u0430\u043a\u0440\u044b\u0442\u044c", 0}, {L"ja", L"\u9589\u3058\u308b", 0},
        {L"zh-CN", L"\u5173\u95ed", 0},       {L"ar", L"\u0625\u063a\u0644\u0627\u0642", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << (const char*)std::string(c.tag, c.tag + wcslen(c.tag)).c_str());
        ASSERT_TRUE(choose_ui_language_by_tag(c.tag));
        EXPECT_STREQ(ui_text_tag(), c.tag);
        EXPECT_STREQ(ui_text(IDS_CLOSE_BUTTON), c.close);
        EXPECT_EQ(ui_text_rtl(), c.rtl);
        for (unsigned id = IDS_FIRST; id <= IDS_LAST; ++id) {
            EXPECT_STRNE(ui_text(id), ui_text_english(id)) << "id " << id << " is English";
            EXPECT_STREQ(ui_text_english(id), english_text(id));   // the log's stays English
        }
    }
    // Every language the module carries, a new one too: each of its texts
    // its own, and its reading direction the table's.
    for (size_t i = 1; i < known_language_count; ++i) {
        const known_language& language = known_languages[i];
        if (!choose_ui_language_by_tag(language.tag))
            continue;
        SCOPED_TRACE(testing::Message() << "carried language " << std::string(language.tag, language.tag + wcslen(language.tag)));
        EXPECT_EQ(ui_text_rtl(), language.rtl);
        for (unsigned id = IDS_FIRST; id <= IDS_LAST; ++id)
            EXPECT_STRNE(ui_text(id), ui_text_english(id)) << "id " << id << " is English";
    }
    const std::wstring last = ui_text_tag();
    EXPECT_FALSE(choose_ui_language_by_tag(L"ko"));
    EXPECT_EQ(ui_text_tag(), last);   // unchanged
}

// The display languages decide, never the regional format: the stand-in
// gives the list, whatever locale Wine runs under (the tests also run with
// LC_MESSAGES set to German, which sets Wine's regional format too).
TEST_F(UiText, TheDisplayLanguagesDecide)
{
    struct {
        const wchar_t* list;   // zero-separated, closed by two zeros
        const wchar_t* by_hand;
        const wchar_t* chosen;
    } cases[] = {
        {L"en-US\0", nullptr, L"en"},
        {L"de-AT\0en-US\0", nullptr, L"de"},
        {L"zh-TW\0ja-JP\0", nullptr, L"ja"},
        {L"ko-KR\0", nullptr, L"en"},
        {L"\0", nullptr, L"en"},
        {L"en-US\0", L"ar", L"ar"},
        {L"fr-CA\0", L"tlh", L"fr"},
    };
    for (const auto& c : cases) {
        fixed_list = c.list;
        ui_language_source = fixed_languages;
        choose_ui_language(c.by_hand);
        EXPECT_STREQ(ui_text_tag(), c.chosen) << "by hand " << (c.by_hand != nullptr);
    }
    wchar_t regional[LOCALE_NAME_MAX_LENGTH] = L"";
    GetUserDefaultLocaleName(regional, LOCALE_NAME_MAX_LENGTH);
    // tests/run_all.sh runs this test once more with German formats (and so,
    // under Wine, German display languages, which the stand-in replaces).
    wchar_t expected[LOCALE_NAME_MAX_LENGTH] = L"";
    if (GetEnvironmentVariableW(L"LV_REGIONAL_FORMAT", expected, LOCALE_NAME_MAX_LENGTH)) {
        ASSERT_STREQ(regional, expected) << "is the locale made?";
    }
    fixed_list = L"en-US\0";
    choose_ui_language(nullptr);
    EXPECT_STREQ(ui_text(IDS_CLOSE_BUTTON), L"Close") << "with the regional format " << regional;
}

namespace {

// Each call of the thread's UI languages as the seam sees it.
struct thread_languages_call {
    DWORD thread;
    unsigned long flags;
    std::wstring list;   // with its zeros, the closing one included
};
std::vector<thread_languages_call> thread_calls;

int __stdcall record_thread_languages(unsigned long flags, const wchar_t* languages, unsigned long* count)
{
    size_t n = 0;
    while (languages[n] || languages[n + 1])
        ++n;
    thread_calls.push_back({GetCurrentThreadId(), flags, std::wstring(languages, n + 2)});
    *count = 0;
    return TRUE;
}

}  // namespace

// The chosen language becomes the thread's preferred UI language, so that
// Windows' own words (Yes, No, OK, the open-file dialog) come in it: the
// variant Windows listed first, then the locale of the table's language,
// then the tag. A language interface pack (Catalan, Basque, Galician over
// Spanish; Kazakh, Belarusian over Russian) gives its base language, from
// the list Windows' fallbacks make. (Wine takes the call and changes
// nothing, so the seam shows it.)
TEST_F(UiText, TheChoiceBecomesTheThreadsUiLanguage)
{
    thread_languages_fn saved_setter = ui_thread_languages_setter;
    ui_thread_languages_setter = record_thread_languages;
    struct {
        const wchar_t* own;
        const wchar_t* with_fallbacks;
        const wchar_t* by_hand;
        const wchar_t* chosen;
        std::wstring thread;
    } cases[] = {
        {L"ca-ES\0", L"ca-ES\0ca\0es-ES\0es\0en-US\0en\0", nullptr, L"es", std::wstring(L"es-ES\0es\0\0", 10)},
        {L"kk-KZ\0", L"kk-KZ\0kk\0ru-RU\0ru\0en-US\0en\0", nullptr, L"ru", std::wstring(L"ru-RU\0ru\0\0", 10)},
        {L"de-AT\0", L"de-AT\0de\0en-US\0en\0", nullptr, L"de", std::wstring(L"de-AT\0de-DE\0de\0\0", 16)},
        {L"en-US\0", L"en-US\0en\0", L"ar", L"ar", std::wstring(L"ar-SA\0ar\0\0", 10)},
        {L"ko-KR\0", L"ko-KR\0ko\0en-US\0en\0", nullptr, L"en", std::wstring(L"en-US\0en\0\0", 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chosen " << (const char*)std::string(c.chosen, c.chosen + wcslen(c.chosen)).c_str());
        fixed_list = c.own;
        fixed_fallbacks = c.with_fallbacks;
        ui_language_source = fixed_languages;
        thread_calls.clear();
        choose_ui_language(c.by_hand);
        EXPECT_STREQ(ui_text_tag(), c.chosen);
        ASSERT_EQ(thread_calls.size(), 1u);
        EXPECT_EQ(thread_calls[0].thread, GetCurrentThreadId());
        EXPECT_EQ(thread_calls[0].flags, (unsigned long)MUI_LANGUAGE_NAME);
        EXPECT_EQ(thread_calls[0].list, c.thread);
    }
    // Any other thread that shows a box sets the same for itself.
    thread_calls.clear();
    HANDLE other = CreateThread(
        nullptr, 0, [](void*) -> DWORD { follow_ui_language(); return 0; }, nullptr, 0, nullptr);
    ASSERT_NE(other, nullptr);
    WaitForSingleObject(other, INFINITE);
    DWORD other_id = GetThreadId(other);
    CloseHandle(other);
    ASSERT_EQ(thread_calls.size(), 1u);
    EXPECT_EQ(thread_calls[0].thread, other_id);
    EXPECT_EQ(thread_calls[0].list, std::wstring(L"en-US\0en\0\0", 10));
    ui_thread_languages_setter = saved_setter;
}
