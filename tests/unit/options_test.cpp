#include "core/options.h"
#include <gtest/gtest.h>
#include <wchar.h>

namespace {
launcher_options parse(std::initializer_list<const wchar_t*> args)
{
    std::vector<wchar_t*> argv{const_cast<wchar_t*>(L"Lornvale.exe")};
    for (const wchar_t* a : args)
        argv.push_back(const_cast<wchar_t*>(a));
    launcher_options o = {};
    parse_options((int)argv.size(), argv.data(), &o);
    return o;
}
}  // namespace

TEST(Options, FlagsAndIso)
{
    launcher_options o = parse({L"--batch", L"--no-start", L"--iso", L"C:\\a.iso"});
    EXPECT_EQ(o.batch, 1);
    EXPECT_EQ(o.no_start, 1);
    EXPECT_EQ(o.force_setup, 1);
    EXPECT_STREQ(o.iso_path, L"C:\\a.iso");
}
