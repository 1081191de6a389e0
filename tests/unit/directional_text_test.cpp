#include "lang/directional_text.h"
#include <gtest/gtest.h>
#include <string>

namespace {

const wchar_t LRE = mark_lre, RLE = mark_rle, PDF = mark_pdf, RLO = mark_rlo, LRI = mark_lri, PDI = mark_pdi;

std::wstring w(std::initializer_list<std::wstring> parts)
{
    std::wstring s;
    for (const auto& p : parts)
        s += p;
    return s;
}

std::wstring m(wchar_t mark)
{
    return std::wstring(1, mark);
}

std::wstring formatted(unsigned flags, const wchar_t* format, const wchar_t* value)
{
    wchar_t out[256];
    EXPECT_EQ(format_directional(out, 256, flags, format, value), 1);
    return out;
}

// Each directional start in text has its end, in order, and none ends what
// it did not start.
bool balanced(const std::wstring& text)
{
    std::wstring open;
    for (wchar_t c : text) {
        if (c == LRE || c == RLE || c == RLO || c == mark_lro)
            open += PDF;
        else if (c == LRI || c == mark_rli || c == mark_fsi)
            open += PDI;
        else if (c == PDF || c == PDI) {
            if (open.empty() || open.back() != c)
                return false;
            open.pop_back();
        } else if (c == L'\n' && !open.empty())
            return false;
    }
    return open.empty();
}

std::wstring without_marks(const std::wstring& text)
{
    std::wstring s;
    for (wchar_t c : text)
        if (!((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)))
            s += c;
    return s;
}

}  // namespace

// Each value in the direction of its first strong letter, one embedding per
// line; the text around it as it is.
TEST(DirectionalText, EachValueInItsOwnDirectionLineByLine)
{
    struct {
        const wchar_t* value;
        std::wstring expected;
    } cases[] = {
        {L"D:\\images\\game.iso: file is damaged.", w({L"\u0623 ", m(LRE), L"D:\\images\\game.iso: file is damaged.", m(PDF), L" \u0628"})},
        {L"Z:\\Lornvale \u0644\u0639\u0628\u0629\\x", w({L"\u0623 ", m(LRE), L"Z:\\Lornvale \u0644\u0639\u0628\u0629\\x", m(PDF), L" \u0628"})},
        {L"(\u062e\u0637\u0623) --setup", w({L"\u0623 ", m(RLE), L"(\u062e\u0637\u0623) --setup", m(PDF), L" \u0628"})},
        {L"12.5%", w({L"\u0623 ", m(LRE), L"12.5%", m(PDF), L" \u0628"})},
        {L"first\n\nsecond \u05d0", w({L"\u0623 ", m(LRE), L"first", m(PDF), L"\n\n", m(LRE), L"second \u05d0", m(PDF), L" \u0628"})},
        {L"", L"\u0623  \u0628"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatted(embed_values, L"\u0623 %ls \u0628", c.value), c.expected) << c.value;
}

TEST(DirectionalText, NumbersAndPercentSigns)
{
    wchar_t out[128];
    ASSERT_EQ(format_directional(out, 128, embed_values, L"%lu|0x%lx|%d|%u|%%|%q", 1460ul, 0xc0000005ul, -12, 7u), 1);
    EXPECT_EQ(std::wstring(out), w({m(LRE), L"1460", m(PDF), L"|0x", m(LRE), L"c0000005", m(PDF), L"|", m(LRE), L"-12",
                                    m(PDF), L"|", m(LRE), L"7", m(PDF), L"|%|%q"}));
    ASSERT_EQ(format_directional(out, 128, 0, L"%ls %lu %%", L"a\nb", 5ul), 1);
    EXPECT_EQ(std::wstring(out), L"a\nb 5 %");
}

// A text that Windows draws in its own direction: every line in a
// right-to-left embedding of its own, the values inside it in theirs; an
// empty line holds no marks, and a line end inside a value ends both.
TEST(DirectionalText, WholeTextRightToLeftLineByLine)
{
    EXPECT_EQ(formatted(embed_values | embed_whole_rtl, L"\u0623 %ls.\r\n\n\u0628", L"v1\nv2"),
              w({m(RLE), L"\u0623 ", m(LRE), L"v1", m(PDF), m(PDF), L"\n", m(RLE), m(LRE), L"v2", m(PDF), L".", m(PDF),
                 L"\r\n\n", m(RLE), L"\u0628", m(PDF)}));
}

// A value's own marks stay inside it: an end it did not start is dropped,
// a start it does not end is ended with it, so that a folder named with an
// override cannot turn the text after it around.
TEST(DirectionalText, AValuesOwnMarksStayInsideIt)
{
    struct {
        std::wstring value;
        std::wstring inside;
    } cases[] = {
        {w({L"a", m(PDF), L"b"}), L"ab"},
        {w({m(RLO), L"exe.txt"}), w({m(RLO), L"exe.txt", m(PDF)})},
        {w({m(LRI), L"a", m(RLO), L"b", m(PDI), L"c", m(PDI)}), w({m(LRI), L"a", m(RLO), L"b", m(PDF), m(PDI), L"c"})},
        {w({m(RLO), L"a\nb", m(PDF)}), w({m(RLO), L"a", m(PDF), m(PDF), L"\n", m(LRE), L"b"})},
    };
    for (const auto& c : cases) {
        std::wstring out = formatted(embed_values, L"%ls", c.value.c_str());
        EXPECT_EQ(out, w({m(LRE), c.inside, m(PDF)}));
        EXPECT_TRUE(balanced(out));
    }
}

// Too small a buffer: the text is cut before what does not fit, and still
// ends every mark it wrote and its terminator.
TEST(DirectionalText, ACutTextEndsBalanced)
{
    const wchar_t* format = L"\u0623 %ls\n\u0628 %lu.";
    const wchar_t* value = L"C:\\Games\\\u0644\u0639\u0628\u0629 x";
    wchar_t whole[128];
    for (unsigned flags : {0u, (unsigned)embed_values, (unsigned)(embed_values | embed_whole_rtl)}) {
        ASSERT_EQ(format_directional(whole, 128, flags, format, value, 42ul), 1);
        std::wstring full = whole;
        for (size_t cap = 1; cap <= full.size() + 1; ++cap) {
            wchar_t out[128];
            wmemset(out, L'#', 128);
            int fit = format_directional(out, cap, flags, format, value, 42ul);
            std::wstring text(out);
            ASSERT_LT(text.size(), cap) << cap;
            EXPECT_EQ(fit, cap == full.size() + 1 ? 1 : 0) << cap;
            EXPECT_TRUE(balanced(text)) << cap;
            EXPECT_EQ(without_marks(full).compare(0, without_marks(text).size(), without_marks(text)), 0) << cap;
        }
    }
}

TEST(DirectionalText, FirstStrongLetter)
{
    struct {
        const wchar_t* text;
        int rtl;
    } cases[] = {
        {L"C:\\\u0644", 0}, {L"  (\u0644) C", 1}, {L"\u05d0", 1}, {L"12 \u200f", 1}, {L"\u2067\u0644\u2069 a", 0},
        {L"12.5", 0},       {L"\u00e9\u0644", 0}, {L"\u65e5", 0}, {L"\n\u0644", 0},   {L"\u0663\u0644", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(starts_right_to_left(c.text), c.rtl) << (const void*)c.text;
}
