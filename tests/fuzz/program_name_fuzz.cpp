// The program-name rule: a command line it calls free of arguments splits
// into the program name alone, by either of the platform's rules, and one it
// says has arguments gives more than the name to CommandLineToArgvW.
// Input: UTF-16 units of the command line, up to the first zero unit.
#include "argv_split.h"
#include "core/program_name.h"
#include "fuzz_support.h"
#include <wchar.h>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring line = split_at_zero(utf16_units(data, size))[0];
    std::unique_ptr<wchar_t[]> text(new wchar_t[line.size() + 1]);
    wmemcpy(text.get(), line.c_str(), line.size() + 1);

    int arguments = has_arguments(text.get());
    FUZZ_CHECK(arguments == 0 || arguments == 1);
    size_t shell = split_command_line(line, split_rule::shell).size();
    size_t runtime = split_command_line(line, split_rule::runtime).size();
    if (!arguments)
        FUZZ_CHECK(shell == 1 && runtime == 1);
    else
        FUZZ_CHECK(shell > 1);
    return 0;
}
