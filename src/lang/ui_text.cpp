/*
 * Serves the launcher's texts from the module's string tables, copied into fixed pools with
 * terminators. English is loaded on first need and fills the gaps of the chosen language.
 * choose_ui_language collects the tables on offer, reads the display languages, lets
 * choose_language decide, then loads the texts and prepares the log line and the thread's language
 * list. Those two steps read the chosen language, so they must follow select_language.
 */
#include "lang/ui_text.h"
#include "lang/language_choice.h"
#include "core/log.h"
#include "core/text.h"
#include <windows.h>
#include <wchar.h>

namespace {

enum {
    // Arrays are indexed by the id itself, so the slots below IDS_FIRST exist and hold empty
    // texts.
    text_count = IDS_LAST + 1,
    pool_chars = 16384,          // every text of one language, each with its terminator
    preferred_chars = 1024,      // the display languages' list
    max_preferred = 32,          // tags of one list; Windows' names two or three for each display language
    choice_line_chars = 400,
    // The languages set as the thread's: three tags and their zeros.
    thread_languages_chars = 3 * language_tag_chars + 1,
};

// One language's texts, copied out of the string table with terminators.
struct text_set {
    const wchar_t* text[text_count];
    wchar_t pool[pool_chars];
    size_t used;
};

text_set english_texts, chosen_texts;
int english_loaded, chosen_loaded;
// Points at English from the start, so that direction and tag can be asked for before any choice.
const known_language* chosen = &known_languages[0];
wchar_t choice_line[choice_line_chars];
wchar_t thread_languages[thread_languages_chars];   // as follow_ui_language sets them

// The text of id in the string table of langid: counted, not terminated.
const wchar_t* find_text(unsigned id, LANGID langid, int* length)
{
    HMODULE module = GetModuleHandleW(nullptr);
    // String resources come in blocks of 16, numbered from 1: id 100 is entry 4 of block 7.
    HRSRC found = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), langid);
    if (!found)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    const WCHAR* block = loaded ? (const WCHAR*)LockResource(loaded) : nullptr;
    if (!block)
        return nullptr;
    const WCHAR* end = block + SizeofResource(module, found) / sizeof(WCHAR);
    const WCHAR* p = block;
    // Each entry is a length followed by that many characters, so earlier entries are stepped over
    // one by one.
    for (unsigned i = 0; i < id % 16 && p < end; ++i)
        p += 1 + *p;
    // An empty slot counts as missing, which lets the caller fall back to English; a length
    // reaching past the block is refused too.
    if (p >= end || *p == 0 || p + 1 + *p > end)
        return nullptr;
    *length = *p;
    return p + 1;
}

// Missing texts share the fallback's pointers instead of being copied, so the fallback set must
// stay loaded. Loading a set again overwrites its pool, and with it what earlier pointers into it
// show.
void load_texts(text_set* set, LANGID langid, const text_set* fallback)
{
    set->used = 0;
    for (unsigned id = 0; id < text_count; ++id) {
        int length = 0;
        const wchar_t* text = id >= IDS_FIRST ? find_text(id, langid, &length) : nullptr;
        // A text that no longer fits in the pool is treated like a missing one.
        if (text && set->used + (size_t)length + 1 <= pool_chars) {
            wchar_t* copy = set->pool + set->used;
            wmemcpy(copy, text, (size_t)length);
            copy[length] = L'\0';
            set->used += (size_t)length + 1;
            set->text[id] = copy;
        } else {
            set->text[id] = fallback ? fallback->text[id] : L"";
        }
    }
}

const text_set* english()
{
    if (!english_loaded) {
        load_texts(&english_texts, known_languages[0].langid, nullptr);
        english_loaded = 1;
    }
    return &english_texts;
}

void select_language(const known_language* language)
{
    chosen = language;
    // english() runs before the load, so the fallback pointers are ready to be shared.
    load_texts(&chosen_texts, language->langid, english());
    chosen_loaded = 1;
}

BOOL CALLBACK collect_language(HMODULE, LPCWSTR, LPCWSTR, WORD langid, LONG_PTR param)
{
    // The array is its own counter: its first null marks the end, which is why it starts zeroed
    // and has one slot more than known_language_max. Tables in unknown languages are passed over.
    const known_language** offered = (const known_language**)param;
    const known_language* language = language_by_langid(langid);
    size_t n = 0;
    while (offered[n])
        ++n;
    if (language && n < known_language_max)
        offered[n] = language;
    return TRUE;
}

int system_preferred_languages(wchar_t* out, unsigned long cap, int with_fallbacks)
{
    ULONG count = 0, size = cap;
    if (with_fallbacks)
        return GetThreadPreferredUILanguages(MUI_LANGUAGE_NAME | MUI_MERGE_USER_FALLBACK | MUI_MERGE_SYSTEM_FALLBACK,
                                             &count, out, &size)
               && count > 0;
    return GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, out, &size) && count > 0;
}

// One list of ui_language_source into list (cap characters), cut into tags
// (at most max_preferred); returns how many.
size_t read_languages(wchar_t* list, size_t cap, int with_fallbacks, const wchar_t** tags)
{
    size_t count = 0;
    list[0] = list[1] = L'\0';
    if (ui_language_source(list, (unsigned long)cap - 1, with_fallbacks)) {
        // Two zeros are forced at the end, so the walk below stops inside the buffer whatever the
        // source wrote.
        list[cap - 2] = list[cap - 1] = L'\0';
        for (const wchar_t* p = list; *p && count < max_preferred; p += wcslen(p) + 1)
            tags[count++] = p;
    }
    return count;
}

// The list follow_ui_language sets, for the language chosen by choice.
void keep_thread_languages(const language_choice* choice)
{
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = L"";
    // Without a locale name the list is built from the remaining tags.
    if (!LCIDToLocaleName(MAKELCID(chosen->langid, SORT_DEFAULT), locale, LOCALE_NAME_MAX_LENGTH, 0))
        locale[0] = L'\0';
    format_thread_languages(thread_languages, thread_languages_chars, choice, chosen->tag, locale);
}

}  // namespace

preferred_languages_fn ui_language_source = system_preferred_languages;
thread_languages_fn ui_thread_languages_setter = SetThreadPreferredUILanguages;

const wchar_t* ui_text(unsigned id)
{
    if (id >= text_count)
        return L"";
    return chosen_loaded ? chosen_texts.text[id] : english()->text[id];
}

const wchar_t* ui_text_english(unsigned id)
{
    return id < text_count ? english()->text[id] : L"";
}

int ui_text_rtl()
{
    return chosen->rtl;
}

const wchar_t* ui_text_tag()
{
    return chosen->tag;
}

void choose_ui_language(const wchar_t* by_hand)
{
    // The languages on offer: those whose first string block the module carries.
    const known_language* offered[known_language_max + 1] = {};
    EnumResourceLanguagesW(GetModuleHandleW(nullptr), RT_STRING, MAKEINTRESOURCEW(IDS_FIRST / 16 + 1),
                           collect_language, (LONG_PTR)offered);
    const wchar_t* offered_tags[sizeof offered / sizeof offered[0]] = {};
    size_t offered_count = 0;
    for (; offered[offered_count]; ++offered_count)
        offered_tags[offered_count] = offered[offered_count]->tag;
    // choose_language needs at least one offered entry, as its last resort is index 0.
    if (offered_count == 0) {
        offered[0] = &known_languages[0];
        offered_tags[0] = offered[0]->tag;
        offered_count = 1;
    }

    // Read before this thread is given languages of its own (at start),
    // which Windows' list would name first.
    static wchar_t own_list[preferred_chars], full_list[preferred_chars];
    const wchar_t *preferred[max_preferred], *with_fallbacks[max_preferred];
    size_t full_count = read_languages(full_list, preferred_chars, 1, with_fallbacks);
    size_t preferred_count = read_languages(own_list, preferred_chars, 0, preferred);
    language_choice choice = choose_language(offered_tags, offered_count, by_hand, preferred, preferred_count,
                                             with_fallbacks, full_count);
    select_language(offered[choice.offered_index]);
    format_language_line(choice_line, choice_line_chars, &choice, chosen->tag, by_hand, preferred, preferred_count);
    keep_thread_languages(&choice);
    follow_ui_language();
}

void log_ui_language_choice()
{
    if (choice_line[0])
        log_printf(L"%ls", choice_line);
}

int choose_ui_language_by_tag(const wchar_t* tag)
{
    for (size_t i = 0; i < known_language_count; ++i) {
        if (lstrcmpiW(known_languages[i].tag, tag) != 0)
            continue;
        int length = 0;
        // Checked before anything changes, so a module without the table keeps the current
        // language.
        if (!find_text(IDS_FIRST, known_languages[i].langid, &length))
            return 0;
        select_language(&known_languages[i]);
        // Zeroed, its reason is language_by_hand, an exact match, so the thread's list gets no
        // variant tag.
        language_choice exact = {};
        keep_thread_languages(&exact);
        follow_ui_language();
        return 1;
    }
    return 0;
}

void follow_ui_language()
{
    ULONG count = 0;
    // With an empty list the thread's languages are left as they are.
    if (thread_languages[0])
        ui_thread_languages_setter(MUI_LANGUAGE_NAME, thread_languages, &count);
}
