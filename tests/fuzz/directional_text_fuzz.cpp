// The formatting of right-to-left texts: whatever the values and however
// small the buffer, the text ends, every mark it holds is closed in order and
// within its line, a cut text is the start of the whole one, and without its
// marks the text is the one formatted with none.
// Input: the flags (one byte), the buffer's size (two bytes), then UTF-16
// units: the format and up to three values, apart by zero units. The
// format's own marks are taken out (the string tables hold balanced ones);
// a fourth placeholder ends it.
#include "lang/directional_text.h"
#include "fuzz_support.h"
#include <wchar.h>
#include <string>
#include <vector>

namespace {

bool is_mark(wchar_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::wstring without_marks(const std::wstring& text)
{
    std::wstring s;
    for (wchar_t c : text)
        if (!is_mark(c))
            s += c;
    return s;
}

bool balanced(const std::wstring& text)
{
    std::wstring open;
    for (wchar_t c : text) {
        if (c == mark_lre || c == mark_rle || c == mark_lro || c == mark_rlo) {
            open += mark_pdf;
        } else if (c == mark_lri || c == mark_rli || c == mark_fsi) {
            open += mark_pdi;
        } else if (c == mark_pdf || c == mark_pdi) {
            if (open.empty() || open.back() != c)
                return false;
            open.pop_back();
        } else if ((c == L'\n' || c == L'\r' || c == 0x2029 || c == 0x85 || (c >= 0x1C && c <= 0x1E)) && !open.empty()) {
            return false;
        }
    }
    return open.empty();
}

struct request {
    std::wstring format;
    std::vector<int> kinds;   // per placeholder: 0 a string (%ls), 1 an unsigned long (%lu %lx), 2 an int (%d %u)
    std::vector<std::wstring> values;
};

template <typename... A>
int format(wchar_t* out, size_t cap, unsigned flags, const request& r, size_t i, A... args)
{
    if (i == r.kinds.size())
        return format_directional(out, cap, flags, r.format.c_str(), args...);
    if constexpr (sizeof...(A) < 3) {
        if (r.kinds[i] == 1)
            return format(out, cap, flags, r, i + 1, args..., (unsigned long)(0xc0000005ul + i));
        if (r.kinds[i] == 2)
            return format(out, cap, flags, r, i + 1, args..., -12 - (int)i);
        return format(out, cap, flags, r, i + 1, args..., r.values[i].c_str());
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    unsigned flags = data[0] & 3;
    size_t cap = 1 + (size_t)(data[1] | data[2] << 8) % 700;
    std::vector<std::wstring> parts = split_at_zero(utf16_units(data + 3, size - 3));
    request r;
    for (size_t i = 1; i < parts.size() && i <= 3; ++i)
        r.values.push_back(parts[i]);
    r.values.resize(3);
    // The format with its placeholders as the formatter reads them, up to three.
    std::wstring f = parts[0];
    for (wchar_t& c : f)
        if (is_mark(c))
            c = L'x';
    for (size_t i = 0; i < f.size(); ++i) {
        wchar_t c = f[i];
        if (c == L'%' && i + 1 < f.size()) {
            bool wide = f[i + 1] == L'l' && i + 2 < f.size() && (f[i + 2] == L's' || f[i + 2] == L'u' || f[i + 2] == L'x');
            bool plain = f[i + 1] == L'd' || f[i + 1] == L'u';
            if (wide || plain) {
                if (r.kinds.size() == 3)
                    break;
                r.kinds.push_back(!wide ? 2 : f[i + 2] == L's' ? 0 : 1);
                r.format += f.substr(i, wide ? 3 : 2);
                i += wide ? 2 : 1;
                continue;
            }
            if (f[i + 1] == L'%') {
                r.format += L"%%";
                ++i;
                continue;
            }
        }
        r.format += c;
    }

    static wchar_t whole[32768], plain[32768], cut[701];
    int fit = format(whole, 32768, flags, r, 0);
    FUZZ_CHECK(fit == 1);
    FUZZ_CHECK(format(plain, 32768, 0, r, 0) == 1);
    std::wstring all(whole);
    bool marked = (flags & embed_values) != 0;   // the launcher never embeds the whole alone
    FUZZ_CHECK(!marked || balanced(all));
    FUZZ_CHECK(without_marks(all) == without_marks(plain));

    wmemset(cut, L'#', 701);
    int cut_fit = format(cut, cap, flags, r, 0);
    std::wstring part(cut);
    FUZZ_CHECK(part.size() < cap);
    FUZZ_CHECK(cut_fit == (all.size() < cap ? 1 : 0));
    FUZZ_CHECK(!marked || balanced(part));
    std::wstring a = without_marks(all), p = without_marks(part);
    FUZZ_CHECK(a.compare(0, p.size(), p) == 0);
    return 0;
}
