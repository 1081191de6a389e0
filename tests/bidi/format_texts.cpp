// Formats texts as the launcher does (lang/directional_text.cpp), for
// tests/bidi_check.py, which builds it for the host. One request per line
// of standard input, its fields apart by tabs: the flags (a number), the
// format, and the values in the order of its placeholders (a number for
// %lu and %lx). Each field is UTF-8 with "\\", "\t" and "\n" written as
// \\, \t and \n. One answer per line: the text in the same form.
#include "lang/directional_text.h"
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

struct value {
    bool number;
    unsigned long n;
    std::wstring text;
};

std::wstring from_utf8(const std::string& s)
{
    std::wstring out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        unsigned long code = more ? c & (0x3F >> more) : c;
        for (int k = 1; k <= more && i + k < s.size(); ++k)
            code = code << 6 | ((unsigned char)s[i + k] & 0x3F);
        out += (wchar_t)code;
        i += 1 + more;
    }
    return out;
}

std::string to_utf8(const std::wstring& s)
{
    std::string out;
    for (wchar_t w : s) {
        unsigned long c = (unsigned long)w;
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | c >> 6);
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | c >> 12);
            out += (char)(0x80 | (c >> 6 & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | c >> 18);
            out += (char)(0x80 | (c >> 12 & 0x3F));
            out += (char)(0x80 | (c >> 6 & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out(1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
            out.emplace_back();
        } else if (line[i] == '\\' && i + 1 < line.size()) {
            char c = line[++i];
            out.back() += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out.back() += line[i];
        }
    }
    return out;
}

std::string escaped(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : std::string(1, c);
    return out;
}

enum { text_chars = 8192 };
wchar_t text[text_chars];

// The values as the arguments of one call, whatever their kinds (up to four).
template <typename... A>
int format(unsigned flags, const wchar_t* form, const std::vector<value>& values, size_t i, A... args)
{
    if (i == values.size())
        return format_directional(text, text_chars, flags, form, args...);
    if constexpr (sizeof...(A) < 4) {
        if (values[i].number)
            return format(flags, form, values, i + 1, args..., values[i].n);
        return format(flags, form, values, i + 1, args..., values[i].text.c_str());
    }
    return -1;
}

}  // namespace

int main()
{
    char buffer[65536];
    while (fgets(buffer, sizeof buffer, stdin)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        std::vector<std::string> f = fields(line);
        if (f.size() < 2) {
            fprintf(stderr, "a request needs flags and a format: %s\n", line.c_str());
            return 2;
        }
        std::wstring form = from_utf8(f[1]);
        std::vector<value> values;
        size_t next = 2;
        for (size_t i = 0; i + 2 < form.size() + 1; ++i) {
            if (form[i] != L'%' || i + 1 >= form.size())
                continue;
            if (form[i + 1] == L'%') {
                ++i;
                continue;
            }
            if (i + 2 < form.size() && form[i + 1] == L'l' && next < f.size()) {
                wchar_t kind = form[i + 2];
                if (kind == L's')
                    values.push_back({false, 0, from_utf8(f[next++])});
                else if (kind == L'u' || kind == L'x')
                    values.push_back({true, strtoul(f[next++].c_str(), nullptr, 0), L""});
            }
        }
        if (format((unsigned)atoi(f[0].c_str()), form.c_str(), values, 0) < 0) {
            fprintf(stderr, "too many values: %s\n", line.c_str());
            return 2;
        }
        printf("%s\n", escaped(to_utf8(text)).c_str());
        fflush(stdout);
    }
    return 0;
}
