/*
 * Picks one offered language for the player and puts the decision into words. choose_language
 * tries the hand-given tag, then walks one list of display languages, handing each tag to match,
 * which looks for an equal tag before a parent. The result is a language_choice that
 * format_language_line turns into a log line and format_thread_languages into a zero-separated
 * list for Windows. Nothing here keeps state between calls, so both formatters must be given the
 * choice together with the tag of the offered entry it points at.
 */
#include "lang/language_choice.h"
#include "core/text.h"
#include <wchar.h>

// Entry 0 has to be English: ui_text.cpp loads its fallback texts from it and starts out with it
// as the chosen language.
const known_language known_languages[] = {
#include "lang/languages.inc"
};
const size_t known_language_count = sizeof known_languages / sizeof known_languages[0];
// choose_ui_language sizes its array by known_language_max plus one closing null, so a longer
// table must raise that limit first.
static_assert(sizeof known_languages / sizeof known_languages[0] <= known_language_max, "room for every language");

// Compares the whole LANGID, region part included. The pointer leads into the static table and
// stays valid.
const known_language* language_by_langid(unsigned short langid)
{
    for (size_t i = 0; i < known_language_count; ++i)
        if (known_languages[i].langid == langid)
            return &known_languages[i];
    return nullptr;
}

static wchar_t fold(wchar_t c)
{
    if (c == L'_')
        return L'-';
    // Folds only A to Z, independent of the user's locale, so that "I" becomes "i" under Turkish
    // rules too.
    return c >= L'A' && c <= L'Z' ? (wchar_t)(c + 32) : c;
}

static int same_tag(const wchar_t* a, const wchar_t* b)
{
    for (; *a && *b; ++a, ++b)
        if (fold(*a) != fold(*b))
            return 0;
    // The loop ends at the first terminator, so this holds only when both tags end together: "en"
    // against "en-GB" compares 0 with "-" and fails.
    return *a == *b;
}

// Whether subtag number `index` (0 = the language) of tag equals word
// (lower case); any subtag when index is negative, except the first.
static int has_subtag(const wchar_t* tag, const wchar_t* word, int index)
{
    int n = 0;
    const wchar_t* start = tag;
    for (const wchar_t* p = tag;; ++p) {
        // The terminator closes a subtag just as a hyphen does, so the last one is compared before
        // the function gives up. In zh-Hans-HK, zh is number 0, Hans 1 and HK 2.
        if (*p == 0 || fold(*p) == L'-') {
            size_t len = (size_t)(p - start), wlen = wcslen(word);
            // A negative index skips subtag 0 because a language code can look like a region: "tw"
            // at the front is a language, not Taiwan.
            int position_fits = index < 0 ? n > 0 : n == index;
            if (position_fits && len == wlen) {
                size_t i = 0;
                while (i < len && fold(start[i]) == word[i])
                    ++i;
                if (i == len)
                    return 1;
            }
            if (*p == 0)
                return 0;
            ++n;
            start = p + 1;
        }
    }
}

// The length of the language subtag.
static size_t language_length(const wchar_t* tag)
{
    size_t n = 0;
    while (tag[n] && fold(tag[n]) != L'-')
        ++n;
    return n;
}

// Writes *index only when it finds the tag; match relies on that to leave the choice untouched
// after a miss.
static int find_offered(const wchar_t* const* offered, size_t count, const wchar_t* tag, size_t* index)
{
    for (size_t i = 0; i < count; ++i)
        if (same_tag(offered[i], tag)) {
            *index = i;
            return 1;
        }
    return 0;
}

// The script decides where the tag names one (zh-Hans-HK is Simplified),
// else the region (Taiwan, Hong Kong and Macao write Traditional).
static int is_traditional_chinese(const wchar_t* tag)
{
    // Tested first, since zh-Hans-HK also contains the region hk, which would make it Traditional
    // below.
    if (has_subtag(tag, L"hans", -1))
        return 0;
    return has_subtag(tag, L"hant", -1) || has_subtag(tag, L"tw", -1) || has_subtag(tag, L"hk", -1)
           || has_subtag(tag, L"mo", -1);
}

// The offered language whose variant tag is.
static int find_parent(const wchar_t* const* offered, size_t count, const wchar_t* tag, size_t* index)
{
    if (has_subtag(tag, L"qps", 0))
        return 0;
    if (has_subtag(tag, L"pt", 0))
        return find_offered(offered, count, L"pt-BR", index);
    // Returns here even without a match: the general loop below compares only the first subtag and
    // would give zh-CN to a reader of zh-TW.
    if (has_subtag(tag, L"zh", 0))
        return !is_traditional_chinese(tag) && find_offered(offered, count, L"zh-CN", index);
    size_t len = language_length(tag);
    if (len == 0)
        return 0;
    for (size_t i = 0; i < count; ++i) {
        // Equal lengths are required so that "fil" cannot match an offered "fi" by its first two
        // letters.
        if (language_length(offered[i]) != len || has_subtag(offered[i], L"qps", 0))
            continue;
        size_t k = 0;
        while (k < len && fold(offered[i][k]) == fold(tag[k]))
            ++k;
        if (k == len) {
            *index = i;
            return 1;
        }
    }
    return 0;
}

// Matches one tag, exactly and then by its parent; records how.
static int match(const wchar_t* const* offered, size_t count, const wchar_t* tag, language_reason exact,
                 language_reason parent, language_choice* out)
{
    // A tag of 85 characters is the longest accepted; with its terminator it just fills matched.
    if (!tag || !tag[0] || wcslen(tag) >= language_tag_chars)
        return 0;
    if (find_offered(offered, count, tag, &out->offered_index))
        out->reason = exact;
    else if (find_parent(offered, count, tag, &out->offered_index))
        out->reason = parent;
    else
        return 0;
    copy_text(out->matched, language_tag_chars, tag);
    return 1;
}

// Whole tags only, no parent rule: es is not listed when the player has es-ES.
static int listed(const wchar_t* const* list, size_t count, const wchar_t* tag)
{
    size_t unused;
    return find_offered(list, count, tag, &unused);
}

language_choice choose_language(const wchar_t* const* offered, size_t offered_count, const wchar_t* by_hand,
                                const wchar_t* const* preferred, size_t preferred_count,
                                const wchar_t* const* with_fallbacks, size_t with_fallbacks_count)
{
    language_choice choice = {};
    if (by_hand) {
        if (match(offered, offered_count, by_hand, language_by_hand, language_by_hand_parent, &choice))
            return choice;
        // The search goes on with the display languages; the flag survives because a failed match
        // changes nothing in choice.
        choice.by_hand_unknown = 1;
    }
    const wchar_t* const* walked = with_fallbacks_count ? with_fallbacks : preferred;
    size_t walked_count = with_fallbacks_count ? with_fallbacks_count : preferred_count;
    const wchar_t* owner = nullptr;   // the player's display language the entries follow
    for (size_t i = 0; i < walked_count; ++i) {
        const wchar_t* tag = walked[i];
        // Example: the player has ca-ES, Windows' list is ca-ES, ca, es-ES, es, and es is on offer
        // but ca is not. ca-ES becomes owner and matches nothing, nor does ca; es-ES is not the
        // player's own and matches es by its parent, so windows_fallback is 1 and fallback_of is
        // ca-ES.
        int own = preferred_count == 0 || walked == preferred || listed(preferred, preferred_count, tag);
        if (own)
            owner = tag;
        else if (owner && has_subtag(tag, L"zh", 0) && is_traditional_chinese(owner))
            continue;   // Windows' Chinese fallback of Traditional Chinese is no Simplified reader's
        if (match(offered, offered_count, tag, language_display, language_display_parent, &choice)) {
            if (!own) {
                choice.windows_fallback = 1;
                // owner was recorded before match could reject it for its length, so it is
                // measured again; an overlong one leaves fallback_of empty.
                if (owner && wcslen(owner) < language_tag_chars)
                    copy_text(choice.fallback_of, language_tag_chars, owner);
            }
            return choice;
        }
    }
    // Has to be set explicitly, since the zeroed choice reads as language_by_hand.
    choice.reason = language_fallback;
    if (!find_offered(offered, offered_count, L"en", &choice.offered_index))
        choice.offered_index = 0;
    return choice;
}

// by_hand must be the tag given to choose_language, because by_hand_unknown makes it part of the
// line. A Spanish choice reached through Catalan reads "language: es (display language ca-ES, by
// Windows' fallback es-ES, by its parent language)".
int format_language_line(wchar_t* out, size_t cap, const language_choice* choice, const wchar_t* chosen_tag,
                         const wchar_t* by_hand, const wchar_t* const* preferred, size_t preferred_count)
{
    if (cap == 0)
        return 0;
    out[0] = L'\0';
    int english = same_tag(chosen_tag, L"en");
    if (!by_hand && english && !choice->windows_fallback
        && (choice->reason == language_display || choice->reason == language_display_parent))
        return 0;
    size_t used = 0;
    // Once an append fails, fit stays 0 and the later ones are skipped, so no piece appears after
    // a gap.
    int fit = append_text(out, cap, &used, L"language: ") && append_text(out, cap, &used, chosen_tag)
              && append_text(out, cap, &used, L" (");
    if (choice->by_hand_unknown)
        fit = fit && append_text(out, cap, &used, L"--language ") && append_text(out, cap, &used, by_hand)
              && append_text(out, cap, &used, L" is not on offer; ");
    switch (choice->reason) {
    case language_by_hand:
    case language_by_hand_parent:
        fit = fit && append_text(out, cap, &used, L"--language ") && append_text(out, cap, &used, choice->matched);
        break;
    case language_display:
    case language_display_parent:
        if (!choice->windows_fallback)
            fit = fit && append_text(out, cap, &used, L"display language ");
        else if (choice->fallback_of[0])
            fit = fit && append_text(out, cap, &used, L"display language ")
                  && append_text(out, cap, &used, choice->fallback_of)
                  && append_text(out, cap, &used, L", by Windows' fallback ");
        else
            fit = fit && append_text(out, cap, &used, L"Windows' fallback ");
        fit = fit && append_text(out, cap, &used, choice->matched);
        break;
    case language_fallback:
        fit = fit && append_text(out, cap, &used, L"no display language on offer");
        for (size_t i = 0; i < preferred_count && fit; ++i)
            fit = append_text(out, cap, &used, i == 0 ? L": " : L", ") && append_text(out, cap, &used, preferred[i]);
        break;
    }
    if (choice->reason == language_by_hand_parent || choice->reason == language_display_parent)
        fit = fit && append_text(out, cap, &used, L", by its parent language");
    fit = fit && append_text(out, cap, &used, L")");
    if (!fit) {
        // A list too long for the line: cut it, and say so.
        size_t keep = cap > 5 ? cap - 5 : 0;
        if (used > keep)
            used = keep;
        out[used] = L'\0';
        append_text(out, cap, &used, L"...)");
    }
    return 1;
}

size_t format_thread_languages(wchar_t* out, size_t cap, const language_choice* choice, const wchar_t* chosen_tag,
                               const wchar_t* locale)
{
    // Even an empty list needs two zeros, so a single character can hold only an empty string.
    if (cap < 2) {
        if (cap == 1)
            out[0] = L'\0';
        return 0;
    }
    out[0] = out[1] = L'\0';
    const wchar_t* variant = nullptr;
    if (choice->reason == language_by_hand_parent || choice->reason == language_display_parent)
        variant = choice->matched;
    // Order is preference: the player's own variant comes before the table's locale and the bare
    // tag. es-MX, es-ES and es give three entries in 16 characters, zeros included; had es-ES
    // matched, the locale would be a repeat and two entries remain.
    const wchar_t* candidates[] = {variant, locale, chosen_tag};
    const wchar_t* taken[3];
    size_t count = 0, used = 0;
    for (const wchar_t* tag : candidates) {
        if (!tag || !tag[0])
            continue;
        int again = 0;
        for (size_t i = 0; i < count; ++i)
            again = again || same_tag(taken[i], tag);
        if (again)
            continue;
        size_t length = wcslen(tag);
        if (used + length + 2 > cap) {   // the tag, its zero and the list's
            // One tag too many empties the whole list, so a caller never passes on a partial one.
            out[0] = out[1] = L'\0';
            return 0;
        }
        wmemcpy(out + used, tag, length + 1);
        used += length + 1;
        taken[count++] = tag;
    }
    out[used] = L'\0';
    return count;
}
