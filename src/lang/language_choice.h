// Which language the launcher speaks: the player's display languages in
// order, with the languages Windows falls back to for each (a language
// interface pack's base language: Spanish for Catalan, Russian for Kazakh),
// each matched exactly and then by its parent language, then English. The
// regional format (date and number formats) never takes part.
#pragma once
#include <stddef.h>

enum {
    language_tag_chars = 86,   // a locale name with its terminator
    known_language_max = 16,   // room for every entry of known_languages
};

// A language the launcher knows: its tag, the LANGID of its string table
// and whether it reads right to left.
struct known_language {
    const wchar_t* tag;
    unsigned short langid;
    int rtl;
};

// Every language the launcher knows, English first. Which of them it offers
// is up to the string tables the module carries.
extern const known_language known_languages[];
extern const size_t known_language_count;

// The known language of this LANGID, or null.
const known_language* language_by_langid(unsigned short langid);

enum language_reason {
    language_by_hand,          // --language names it
    language_by_hand_parent,   // --language names a variant of it
    language_display,          // a display language is it
    language_display_parent,   // a display language is a variant of it
    language_fallback,         // nothing matched: English
};

struct language_choice {
    size_t offered_index;              // into the offered list
    language_reason reason;
    wchar_t matched[language_tag_chars];   // the tag that matched (by hand or display); empty for the fallback
    int by_hand_unknown;               // --language named nothing on offer
    // A display language reason whose tag is one Windows falls back to, not
    // one of the player's own; fallback_of is the player's display language
    // it follows in Windows' list (empty when none does).
    int windows_fallback;
    wchar_t fallback_of[language_tag_chars];
};

// offered: the tags on offer (one of them "en"); by_hand: the --language tag
// or null; preferred: the player's own display languages in order;
// with_fallbacks: the list the resource loader walks (the same with the
// fallback and neutral languages Windows adds after each, and the system's
// UI language), walked in its order when it is not empty, else preferred is.
// A tag of with_fallbacks that preferred lacks is Windows' fallback, for the
// display language before it (with preferred empty, none is); a fallback of
// Traditional Chinese never gives Simplified. Tags compare without regard to
// case, "_" as "-". The parent rules: the first subtag names the
// language (de-AT -> de, fr-CA -> fr, es-419 -> es, en-GB -> en); every
// Portuguese is pt-BR; Simplified Chinese (zh, zh-CN, zh-SG, zh-Hans-...) is
// zh-CN, while Traditional (zh-TW, zh-HK, zh-MO, zh-Hant-...) matches
// nothing, since Simplified is not what its readers expect; a pseudo-language
// (qps-...) only matches exactly. English is the last resort (the first
// offered tag when none is "en").
language_choice choose_language(const wchar_t* const* offered, size_t offered_count, const wchar_t* by_hand,
                                const wchar_t* const* preferred, size_t preferred_count,
                                const wchar_t* const* with_fallbacks, size_t with_fallbacks_count);

// The log line that says which language was chosen and why, into out (cap
// characters). Returns 0 and leaves out empty when no line is due: English
// from one of the player's own display languages, without --language.
// preferred is listed when nothing matched.
int format_language_line(wchar_t* out, size_t cap, const language_choice* choice, const wchar_t* chosen_tag,
                         const wchar_t* by_hand, const wchar_t* const* preferred, size_t preferred_count);

// The thread's preferred UI languages for the chosen language, as
// SetThreadPreferredUILanguages takes them with MUI_LANGUAGE_NAME, so that
// Windows' own words (a box's buttons, the open-file dialog) come in it: the
// tag that matched when it names a variant of the chosen language (es-ES for
// es, an installed display language), locale (the locale name of the chosen
// string table's LANGID, es-ES; may be null or empty), then chosen_tag, each
// once, separated by zeros and closed by a second zero. Returns how many, or
// 0 with out empty (when cap allows) when they do not fit.
size_t format_thread_languages(wchar_t* out, size_t cap, const language_choice* choice, const wchar_t* chosen_tag,
                               const wchar_t* locale);
