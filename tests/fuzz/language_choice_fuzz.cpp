// The language choice: any display languages, any --language tag, any
// offered set. Input: one byte whose bits pick the offered languages from
// the known ones, one byte for whether --language is given, then UTF-16
// units: the --language tag and the display languages, separated by zero
// units. Windows' list with its fallbacks is the display languages with
// every tag of a second list after each (bit 0x40 of the second byte), or
// none (the display languages alone).
#include "fuzz_support.h"
#include "lang/language_choice.h"
#include <string.h>
#include <wchar.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

std::wstring lower(std::wstring s)
{
    for (wchar_t& c : s)
        c = c >= L'A' && c <= L'Z' ? (wchar_t)(c + 32) : c == L'_' ? L'-' : c;
    return s;
}

std::wstring language_of(const std::wstring& tag)
{
    std::wstring l = lower(tag);
    return l.substr(0, l.find(L'-'));
}

// Each tag in a heap block of its own size, so that reading past its end is caught.
struct tag_list {
    std::vector<std::unique_ptr<wchar_t[]>> blocks;
    std::vector<const wchar_t*> tags;

    explicit tag_list(const std::vector<std::wstring>& list)
    {
        for (const std::wstring& t : list) {
            blocks.emplace_back(new wchar_t[t.size() + 1]);
            wmemcpy(blocks.back().get(), t.c_str(), t.size() + 1);
            tags.push_back(blocks.back().get());
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::vector<std::wstring> offered;
    for (size_t i = 0; i < known_language_count && i < 16; ++i)
        if ((data[0] | (unsigned)data[1] << 8) >> i & 1)
            offered.push_back(known_languages[i].tag);
    if (offered.empty())
        return 0;
    std::vector<std::wstring> parts = split_at_zero(utf16_units(data + 2, size - 2));
    bool by_hand = parts.size() > 1 && (data[1] & 0x80);
    std::wstring hand = by_hand ? parts[0] : L"";
    std::vector<std::wstring> preferred(parts.begin() + (by_hand ? 1 : 0), parts.end());
    if (preferred.size() > 32)
        preferred.resize(32);

    // Windows' list: each display language, then what follows the first
    // empty tag as its fallbacks; the player's own are those before it.
    std::vector<std::wstring> own = preferred, full;
    bool fallbacks = data[1] & 0x40;
    if (fallbacks) {
        auto gap = std::find(preferred.begin(), preferred.end(), std::wstring());
        own.assign(preferred.begin(), gap);
        std::vector<std::wstring> added(gap == preferred.end() ? gap : gap + 1, preferred.end());
        for (const std::wstring& p : own) {
            full.push_back(p);
            full.insert(full.end(), added.begin(), added.end());
        }
        if (full.size() > 64)
            full.resize(64);
    }
    preferred = own;

    tag_list offered_list(offered), preferred_list(preferred), full_list(full);
    std::unique_ptr<wchar_t[]> hand_block(new wchar_t[hand.size() + 1]);
    wmemcpy(hand_block.get(), hand.c_str(), hand.size() + 1);
    const wchar_t* hand_tag = by_hand ? hand_block.get() : nullptr;

    language_choice c = choose_language(offered_list.tags.data(), offered.size(), hand_tag,
                                        preferred_list.tags.data(), preferred.size(), full_list.tags.data(),
                                        full.size());
    FUZZ_CHECK(c.offered_index < offered.size());
    const std::wstring chosen = offered[c.offered_index];
    FUZZ_CHECK(wmemchr(c.matched, L'\0', language_tag_chars) != nullptr);
    const std::wstring matched = c.matched;

    switch (c.reason) {
    case language_by_hand:
    case language_by_hand_parent:
        FUZZ_CHECK(by_hand && matched == hand && !c.by_hand_unknown);
        break;
    case language_display:
    case language_display_parent: {
        bool own_listed = false, full_listed = false;
        for (const std::wstring& p : preferred)
            own_listed = own_listed || lower(p) == lower(matched);
        for (const std::wstring& p : full)
            full_listed = full_listed || p == matched;
        // One of the player's own, or one of Windows' fallbacks after one of them.
        FUZZ_CHECK(full.empty() ? own_listed : full_listed);
        FUZZ_CHECK(c.windows_fallback == (!own_listed && !preferred.empty()));
        FUZZ_CHECK(wmemchr(c.fallback_of, L'\0', language_tag_chars) != nullptr);
        if (c.windows_fallback) {
            bool owner_listed = false;
            for (const std::wstring& p : preferred)
                owner_listed = owner_listed || lower(p) == lower(c.fallback_of);
            FUZZ_CHECK(owner_listed || c.fallback_of[0] == 0);
        }
        FUZZ_CHECK(c.by_hand_unknown == by_hand);
        break;
    }
    case language_fallback:
        FUZZ_CHECK(matched.empty());
        // English when it is offered, else the first offered language.
        FUZZ_CHECK(chosen == L"en" || (c.offered_index == 0 && std::find(offered.begin(), offered.end(),
                                                                         std::wstring(L"en")) == offered.end()));
        break;
    }
    if (c.reason == language_by_hand || c.reason == language_display)
        FUZZ_CHECK(lower(matched) == lower(chosen));   // exactly, but for case and "_"
    if (c.reason == language_by_hand_parent || c.reason == language_display_parent) {
        // A variant of the chosen language, never a pseudo-language's.
        FUZZ_CHECK(lower(matched) != lower(chosen));
        FUZZ_CHECK(language_of(matched) == language_of(chosen));
        FUZZ_CHECK(language_of(chosen) != L"qps");
    }

    // The line fits whatever the lists, and is due except for English from a display language.
    for (size_t cap : {1u, 20u, 200u, 4000u}) {
        std::vector<wchar_t> line(cap, L'#');
        int due = format_language_line(line.data(), cap, &c, chosen.c_str(), hand_tag, preferred_list.tags.data(),
                                       preferred.size());
        FUZZ_CHECK(wmemchr(line.data(), L'\0', cap) != nullptr);
        bool english_display = !by_hand && chosen == L"en" && !c.windows_fallback
                               && (c.reason == language_display || c.reason == language_display_parent);
        FUZZ_CHECK(due == !english_display || cap == 0);
        if (!due)
            FUZZ_CHECK(line[0] == L'\0');
        else if (cap > 5)
            FUZZ_CHECK(std::wstring(line.data()).rfind(L"language: ", 0) == 0 || wcslen(line.data()) < 10);
    }

    // The thread's list: whole, each tag once, the chosen one last; or none.
    for (size_t cap : {1u, 8u, 40u, 300u}) {
        std::vector<wchar_t> list(cap, L'#');
        size_t n = format_thread_languages(list.data(), cap, &c, chosen.c_str(), L"xx-XX");
        if (n == 0) {
            FUZZ_CHECK(cap < 2 || (list[0] == 0 && list[1] == 0));
            continue;
        }
        std::vector<std::wstring> tags;
        size_t at = 0;
        while (at < cap && list[at]) {
            const wchar_t* end = wmemchr(&list[at], L'\0', cap - at);
            FUZZ_CHECK(end != nullptr);
            tags.emplace_back(&list[at], (size_t)(end - &list[at]));
            at = (size_t)(end - list.data()) + 1;
        }
        FUZZ_CHECK(at < cap && list[at] == 0);
        FUZZ_CHECK(tags.size() == n && n <= 3);
        FUZZ_CHECK(tags.back() == chosen);
        for (size_t i = 0; i < tags.size(); ++i)
            for (size_t j = i + 1; j < tags.size(); ++j)
                FUZZ_CHECK(lower(tags[i]) != lower(tags[j]));
    }
    return 0;
}
