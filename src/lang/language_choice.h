// Which language the launcher speaks: the player's display languages in
// order, each matched exactly and then by its parent language, then English.
// The regional format (date and number formats) never takes part.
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
};

// offered: the tags on offer (one of them "en"); by_hand: the --language tag
// or null; preferred: the display languages in order. Tags compare without
// regard to case, "_" as "-". The parent rules: the first subtag names the
// language (de-AT -> de, fr-CA -> fr, es-419 -> es, en-GB -> en); every
// Portuguese is pt-BR; Simplified Chinese (zh, zh-CN, zh-SG, zh-Hans-...) is
// zh-CN, while Traditional (zh-TW, zh-HK, zh-MO, zh-Hant-...) matches
// nothing, since Simplified is not what its readers expect; a pseudo-language
// (qps-...) only matches exactly. English is the last resort (the first
// offered tag when none is "en").
language_choice choose_language(const wchar_t* const* offered, size_t offered_count, const wchar_t* by_hand,
                                const wchar_t* const* preferred, size_t preferred_count);

// The log line that says which language was chosen and why, into out (cap
// characters). Returns 0 and leaves out empty when no line is due: English
// from a display language, without --language. preferred is listed when
// nothing matched.
int format_language_line(wchar_t* out, size_t cap, const language_choice* choice, const wchar_t* chosen_tag,
                         const wchar_t* by_hand, const wchar_t* const* preferred, size_t preferred_count);
