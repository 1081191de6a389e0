#include "window/image_filter.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// The filter's strings up to the empty one that closes the list.
std::vector<std::wstring> strings_of(const wchar_t* list, size_t cap)
{
    std::vector<std::wstring> out;
    size_t i = 0;
    while (i < cap && list[i]) {
        std::wstring s(list + i);
        out.push_back(s);
        i += s.size() + 1;
    }
    EXPECT_LT(i, cap) << "the list is closed inside its buffer";
    return out;
}
}  // namespace

TEST(ImageFilter, TwoPairsClosedByAnEmptyStringWhateverTheNames)
{
    std::wstring long_name(2000, L'n');
    struct {
        const wchar_t* iso;
        const wchar_t* all;
        size_t cap;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"PS2 disc images (*.iso)", L"All files (*.*)", filter_chars,
         {L"PS2 disc images (*.iso)", L"*.iso", L"All files (*.*)", L"*.*"}},
        // Names too long for the buffer are cut; the patterns never are.
        {long_name.c_str(), long_name.c_str(), 33, {std::wstring(10, L'n'), L"*.iso", std::wstring(10, L'n'), L"*.*"}},
    };
    for (const auto& c : cases) {
        std::vector<wchar_t> buffer(c.cap, L'#');
        form_image_filter(buffer.data(), c.cap, c.iso, c.all);
        EXPECT_EQ(strings_of(buffer.data(), c.cap), c.expected);
    }
}
