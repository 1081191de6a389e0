#include "core/options.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wchar.h>

namespace {
launcher_options parse(std::vector<std::wstring> args)
{
    args.insert(args.begin(), L"Lornvale.exe");
    std::vector<wchar_t*> argv;
    for (std::wstring& a : args)
        argv.push_back(&a[0]);
    launcher_options o = {};
    parse_options((int)argv.size(), argv.data(), &o);
    return o;
}

struct options_case {
    std::vector<std::wstring> args;
    int batch, no_start, force_setup;
    std::wstring iso;
};
}  // namespace

TEST(Options, Table)
{
    const options_case cases[] = {
        {{}, 0, 0, 0, L""},
        {{L"--batch", L"--no-start"}, 1, 1, 0, L""},
        {{L"--setup"}, 0, 0, 1, L""},
        {{L"--iso", L"C:\\a.iso"}, 0, 0, 1, L"C:\\a.iso"},
        // The value after --iso is taken whatever it is.
        {{L"--iso", L"--batch"}, 0, 0, 1, L"--batch"},
        // --iso as the last argument changes nothing.
        {{L"--batch", L"--iso"}, 1, 0, 0, L""},
        // An empty value asks for the setup without an image.
        {{L"--iso", L""}, 0, 0, 1, L""},
        // A later --iso replaces an earlier one.
        {{L"--iso", L"a.iso", L"--iso", L"b.iso"}, 0, 0, 1, L"b.iso"},
        // Whole, exact, case-sensitive comparisons; others are ignored.
        {{L"--BATCH", L"--batch=1", L"-batch", L"/batch", L"--no-start "}, 0, 0, 0, L""},
    };
    for (const options_case& c : cases) {
        launcher_options o = parse(c.args);
        std::wstring label;
        for (const std::wstring& a : c.args)
            label += L"[" + a + L"]";
        SCOPED_TRACE(std::string(label.begin(), label.end()));
        EXPECT_EQ(o.batch, c.batch);
        EXPECT_EQ(o.no_start, c.no_start);
        EXPECT_EQ(o.force_setup, c.force_setup);
        EXPECT_EQ(std::wstring(o.iso_path), c.iso);
    }
}

TEST(Options, IsoValueIsCutAt519Characters)
{
    launcher_options o = parse({L"--iso", std::wstring(600, L'x')});
    EXPECT_EQ(wcslen(o.iso_path), 519u);
}
