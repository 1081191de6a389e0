// Splitting a Windows command line into its arguments, written from the rules
// the platform documents, in the two forms that exist: the C runtime's (a
// quoted "" inside quotes is one literal quote and the quotes go on) and the
// shell's CommandLineToArgvW (three quotes in a row give one literal quote
// and end the quoted part). Both read the program name first by its own rule.
#pragma once
#include <string>
#include <vector>

enum class split_rule { runtime, shell };

namespace argv_detail {
inline bool blank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// The arguments after the program name, from position i.
inline void split_arguments(const std::wstring& s, size_t i, split_rule rule, std::vector<std::wstring>* args)
{
    const size_t n = s.size();
    for (;;) {
        while (i < n && blank(s[i]))
            ++i;
        if (i == n)
            return;
        std::wstring arg;
        int quotes = 0;   // shell: 1 inside a quoted part; runtime: 0 or 1 the same way
        while (i < n && (quotes != 0 || !blank(s[i]))) {
            size_t backslashes = 0;
            while (i < n && s[i] == L'\\')
                ++backslashes, ++i;
            if (i == n || s[i] != L'"') {
                arg.append(backslashes, L'\\');   // backslashes are literal unless a quote follows
                if (i < n && backslashes == 0)
                    arg += s[i++];
                continue;
            }
            // 2n backslashes and a quote: n backslashes, and the quote counts;
            // 2n+1: n backslashes and a literal quote.
            arg.append(backslashes / 2, L'\\');
            bool literal = backslashes % 2 == 1;
            ++i;
            if (literal)
                arg += L'"';
            if (rule == split_rule::runtime) {
                if (literal)
                    continue;
                if (quotes && i < n && s[i] == L'"') {
                    arg += L'"';
                    ++i;
                } else {
                    quotes = !quotes;
                }
                continue;
            }
            if (!literal)
                ++quotes;
            for (; i < n && s[i] == L'"'; ++i) {
                if (++quotes == 3) {
                    arg += L'"';
                    quotes = 0;
                }
            }
            if (quotes == 2)
                quotes = 0;
        }
        args->push_back(arg);
    }
}
}  // namespace argv_detail

inline std::vector<std::wstring> split_command_line(const std::wstring& s, split_rule rule)
{
    using argv_detail::blank;
    std::vector<std::wstring> args(1);
    size_t i = 0;
    const size_t n = s.size();
    if (rule == split_rule::shell) {
        // The program name: to the next quote when it starts with one (no
        // escapes), else to the first blank.
        if (i < n && s[i] == L'"') {
            for (++i; i < n && s[i] != L'"'; ++i)
                args[0] += s[i];
            if (i < n)
                ++i;
        } else {
            for (; i < n && !blank(s[i]); ++i)
                args[0] += s[i];
        }
    } else {
        // Quotes switch quoting on and off and are dropped; a blank outside
        // quotes ends the name.
        bool quoted = false;
        for (; i < n && (quoted || !blank(s[i])); ++i) {
            if (s[i] == L'"')
                quoted = !quoted;
            else
                args[0] += s[i];
        }
    }
    argv_detail::split_arguments(s, i, rule, &args);
    return args;
}
