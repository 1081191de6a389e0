// The settings file's text for any reason and any buffer size: the whole
// text or nothing, and always the three lines the game reads.
// Input: a flag byte (gpu), two bytes of buffer size, then the reason's UTF-8
// bytes up to the first zero.
#include "fuzz_support.h"
#include "settings/settings_text.h"
#include <string.h>
#include <memory>

namespace {
const char header[] =
    "# Lornvale Dizido settings. The launcher wrote this file at the first start; the game's Options menu\r\n"
    "# (Down past Screen Position) changes and rewrites it. Delete it to get the defaults back.\r\n";

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1)
        lines.push_back(text.substr(at, lf + 1 - at));
    if (at < text.size())
        lines.push_back(text.substr(at));
    return lines;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    int gpu = data[0] & 1;
    size_t cap = (data[1] | data[2] << 8) % (2 * settings_text_bytes);
    std::string reason((const char*)data + 3, size - 3);
    reason = reason.substr(0, reason.find('\0'));
    std::unique_ptr<char[]> reason_bytes(new char[reason.size() + 1]);
    memcpy(reason_bytes.get(), reason.c_str(), reason.size() + 1);

    for (size_t c : {cap, (size_t)settings_text_bytes}) {
        std::unique_ptr<char[]> out(new char[c > 0 ? c : 1]);
        size_t n = make_settings_text(c > 0 ? out.get() : nullptr, c, gpu, reason_bytes.get());
        if (n == 0) {
            // Nothing at all rather than a cut file; only a small buffer or a
            // reason longer than the file allows refuses it.
            FUZZ_CHECK(c == 0 || out[0] == '\0');
            FUZZ_CHECK(c < settings_text_bytes || reason.size() >= reason_utf8_bytes);
            continue;
        }
        std::string text(out.get(), n);
        FUZZ_CHECK(n < c && out[n] == '\0');
        FUZZ_CHECK(text.compare(0, sizeof header - 1, header) == 0);

        // Three lines, each ended by CR LF, the last one the renderer's.
        std::vector<std::string> lines = lines_of(text);
        FUZZ_CHECK(lines.size() == 3);
        for (const std::string& line : lines) {
            FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
            FUZZ_CHECK(line.find('\r') == line.size() - 2);
        }
        std::string renderer = gpu ? "renderer = gpu        # Vulkan GPU found: "
                                   : "renderer = software        # software renderer, because: ";
        FUZZ_CHECK(lines[2].compare(0, renderer.size(), renderer) == 0);
        std::string shown = lines[2].substr(renderer.size(), lines[2].size() - renderer.size() - 2);
        FUZZ_CHECK(shown.size() == reason.size());
        // The reason itself, but for line breaks, which would end the line.
        for (size_t i = 0; i < reason.size(); ++i)
            FUZZ_CHECK(shown[i] == reason[i] || ((reason[i] == '\r' || reason[i] == '\n') && shown[i] == ' '));
    }
    return 0;
}
