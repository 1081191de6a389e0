// The texts a player reads, in the language chosen at start: the string
// tables of the module (res/strings.rc, ids in res/text_ids.h).
#pragma once
#include "text_ids.h"

// The chosen language's text of id; a text that language lacks comes in
// English; never null (an id no table has gives an empty text). Shown as it
// is; a text listed in LV_FORMATTED_TEXTS is a format, taken with ui_format.
// Before a choice: English.
const wchar_t* ui_text(unsigned id);

// The English text of id, for the launcher log, which stays English.
const wchar_t* ui_text_english(unsigned id);

// Whether the text of id is a format (listed in LV_FORMATTED_TEXTS, where
// the string tables write a percent sign as %%) rather than shown as it is.
constexpr bool ui_text_is_format(unsigned id)
{
#define LV_IS_ID(name) id == (name) ||
    return LV_FORMATTED_TEXTS(LV_IS_ID) false;
#undef LV_IS_ID
}

// ui_text and ui_text_english of a text that goes through a formatter, for
// an id known when compiling: one not listed as a format does not compile,
// since its tables may hold a bare percent sign.
template <unsigned id>
const wchar_t* ui_format()
{
    static_assert(ui_text_is_format(id), "a text passed to a formatter must be listed in LV_FORMATTED_TEXTS");
    return ui_text(id);
}

template <unsigned id>
const wchar_t* ui_format_english()
{
    static_assert(ui_text_is_format(id), "a text passed to a formatter must be listed in LV_FORMATTED_TEXTS");
    return ui_text_english(id);
}

// Whether the chosen language reads right to left.
int ui_text_rtl();

// The chosen language's tag ("en", "de", ...).
const wchar_t* ui_text_tag();

// Chooses the language at start: by_hand (the --language tag, or null),
// else the player's display languages with Windows' fallbacks in order
// (ui_language_source), else English, among the languages whose string
// tables the module carries, and makes it this thread's preferred UI
// language (follow_ui_language). The reason is kept for
// log_ui_language_choice.
void choose_ui_language(const wchar_t* by_hand);

// Logs which language was chosen and why, when anything but English from a
// display language was chosen or --language was given; else nothing.
void log_ui_language_choice();

// Chooses the language of this tag exactly, for tests. Returns 0 (and leaves
// the choice as it was) when the module carries no such table.
int choose_ui_language_by_tag(const wchar_t* tag);

// Makes the chosen language the calling thread's preferred UI language, so
// that the words Windows supplies in its boxes and dialogs (Yes, No, OK, the
// open-file dialog's labels) come in it where its language pack is
// installed. Every thread that shows a window or a box calls it before the
// first; the main thread's call is choose_ui_language's. Allocates nothing.
void follow_ui_language();

// Where the player's display languages come from: fills out (cap
// characters) with a list of tags, each ended by a zero and the list by one
// more. Returns 0 when there is none. with_fallbacks 0: the player's own
// (GetUserPreferredUILanguages); 1: the list the resource loader walks, the
// fallback and neutral languages included (GetThreadPreferredUILanguages
// with MUI_MERGE_USER_FALLBACK and MUI_MERGE_SYSTEM_FALLBACK). Tests put
// their own lists here.
typedef int (*preferred_languages_fn)(wchar_t* out, unsigned long cap, int with_fallbacks);
extern preferred_languages_fn ui_language_source;

// SetThreadPreferredUILanguages, through a pointer so that a test sees each
// call and its thread; the launcher never changes it.
typedef int(__stdcall* thread_languages_fn)(unsigned long flags, const wchar_t* languages, unsigned long* count);
extern thread_languages_fn ui_thread_languages_setter;
