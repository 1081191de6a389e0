#include "core/options.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wchar.h>

namespace {
launcher_options parse(std::vector<std::wstring> args, int (*exists)(const wchar_t*) = nullptr)
{
    args.insert(args.begin(), L"Lornvale.exe");
    std::vector<wchar_t*> argv;
    for (std::wstring& a : args)
        argv.push_back(&a[0]);
    launcher_options o = {};
    parse_options((int)argv.size(), argv.data(), &o, exists);
    return o;
}

struct options_case {
    std::vector<std::wstring> args;
    int batch, no_start, force_setup;
    std::wstring iso;
};

void check_table(const options_case* cases, size_t count, int (*exists)(const wchar_t*) = nullptr)
{
    for (size_t i = 0; i < count; ++i) {
        const options_case& c = cases[i];
        launcher_options o = parse(c.args, exists);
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
    check_table(cases, sizeof cases / sizeof cases[0]);
}

// Any value a command line can hold is taken whole; a longer one is refused,
// never cut, since a cut path names another file.
TEST(Options, IsoValueIsTakenWholeOrRefused)
{
    std::wstring longest(options_iso_path_chars - 1, L'x'), too_long(options_iso_path_chars, L'x');
    struct {
        std::vector<std::wstring> args;
        std::wstring iso;
        int refused;
    } cases[] = {
        {{L"--iso", std::wstring(650, L'x')}, std::wstring(650, L'x'), 0},
        {{L"--iso", longest}, longest, 0},
        {{L"--iso", too_long}, L"", 1},
        {{L"--iso", L"a.iso", L"--iso", too_long}, L"", 1},
        {{L"--iso", too_long, L"--iso", L"b.iso"}, L"b.iso", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back().size());
        launcher_options o = parse(c.args);
        EXPECT_EQ(std::wstring(o.iso_path), c.iso);
        EXPECT_EQ(o.iso_path_too_long, c.refused);
        EXPECT_EQ(o.force_setup, 1);
    }
}

namespace {
// The files that exist, as far as the parser is told.
const wchar_t* const existing_files[] = {L"C:\\Games\\disc.iso", L"D:\\DISC.ISO", L"rel.Iso", L"C:\\x.iso.txt"};

int file_exists(const wchar_t* path)
{
    for (const wchar_t* f : existing_files)
        if (wcscmp(f, path) == 0)
            return 1;
    return 0;
}
}  // namespace

// A disc image dropped on Lornvale.exe arrives as a bare argument.
TEST(Options, ExistingIsoFileArgumentCountsAsIso)
{
    const options_case cases[] = {
        {{L"C:\\Games\\disc.iso"}, 0, 0, 1, L"C:\\Games\\disc.iso"},
        {{L"--batch", L"D:\\DISC.ISO"}, 1, 0, 1, L"D:\\DISC.ISO"},
        {{L"rel.Iso", L"--no-start"}, 0, 1, 1, L"rel.Iso"},
        // Left to right, as a repeated --iso.
        {{L"--iso", L"a.iso", L"D:\\DISC.ISO"}, 0, 0, 1, L"D:\\DISC.ISO"},
        {{L"D:\\DISC.ISO", L"--iso", L"b.iso"}, 0, 0, 1, L"b.iso"},
        // The value of --iso is never looked at as a file of its own.
        {{L"--iso", L"C:\\Games\\disc.iso"}, 0, 0, 1, L"C:\\Games\\disc.iso"},
        // Not an existing .iso file: ignored as before.
        {{L"C:\\missing.iso"}, 0, 0, 0, L""},
        {{L"C:\\x.iso.txt"}, 0, 0, 0, L""},
        {{L".iso"}, 0, 0, 0, L""},
        {{L"iso"}, 0, 0, 0, L""},
    };
    check_table(cases, sizeof cases / sizeof cases[0], file_exists);
}

// A bare path that does not fit whole is not taken: the cut one would name
// another file. Without a way to look at files, no argument is one.
TEST(Options, BareIsoPathIsTakenWholeOrNotAtAll)
{
    std::wstring fits = std::wstring(options_iso_path_chars - 5, L'x') + L".iso";
    std::wstring too_long = std::wstring(options_iso_path_chars - 4, L'x') + L".iso";
    auto any_file = [](const wchar_t*) { return 1; };
    for (const std::wstring& path : {fits, too_long}) {
        std::wstring arg = path;
        wchar_t* argv[] = {(wchar_t*)L"Lornvale.exe", &arg[0]};
        static launcher_options o;
        o = launcher_options{};
        parse_options(2, argv, &o, any_file);
        EXPECT_EQ(std::wstring(o.iso_path), path == fits ? fits : L"");
        EXPECT_EQ(o.force_setup, path == fits ? 1 : 0);
        EXPECT_EQ(o.iso_path_too_long, 0);
    }
    EXPECT_EQ(parse({L"C:\\Games\\disc.iso"}).force_setup, 0);
}

TEST(Options, LanguageTakesTheNextArgumentAndNeverACutTag)
{
    struct language_case {
        std::vector<std::wstring> args;
        int given;
        std::wstring language;
        int batch;
    } cases[] = {
        {{L"--language", L"de"}, 1, L"de", 0},
        {{L"--language", L"de", L"--language", L"ja-JP"}, 1, L"ja-JP", 0},   // the last one counts
        {{L"--language", L"--batch"}, 1, L"--batch", 0},                   // taken whatever it is
        {{L"--batch", L"--language"}, 0, L"", 1},                          // last: no effect
        {{L"--language", L""}, 1, L"", 0},
        {{L"--Language", L"de", L"--language=de"}, 0, L"", 0},             // whole, case-sensitive
        // 85 characters fit a locale name; one more is no tag of ours, and
        // is not cut into one.
        {{L"--language", std::wstring(85, L'a')}, 1, std::wstring(85, L'a'), 0},
        {{L"--language", L"de-" + std::wstring(83, L'x')}, 1, L"", 0},
    };
    for (const language_case& c : cases) {
        launcher_options o = parse(c.args);
        SCOPED_TRACE(testing::Message() << c.args.size() << " arguments, expecting given " << c.given);
        EXPECT_EQ(o.language_given, c.given);
        EXPECT_EQ(std::wstring(o.language), c.language);
        EXPECT_EQ(o.batch, c.batch);
        EXPECT_EQ(o.force_setup, 0);
    }
}
