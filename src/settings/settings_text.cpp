#include "settings/settings_text.h"
#include <string.h>

namespace {
// Appends text at out + *used while it fits with a terminator in cap.
int append(char* out, size_t cap, size_t* used, const char* text)
{
    size_t n = strlen(text);
    if (*used + n >= cap)
        return 0;
    memcpy(out + *used, text, n + 1);
    *used += n;
    return 1;
}
}  // namespace

size_t make_settings_text(char* out, size_t cap, int gpu, const char* reason_utf8)
{
    static const char head[] =
        "# Lornvale Dizido settings. The launcher wrote this file at the first start; "
        "the game's Options menu\r\n"
        "# (Down past Screen Position) changes and rewrites it. Delete it to get the "
        "defaults back.\r\n"
        "renderer = ";
    size_t used = 0;
    int fit = append(out, cap, &used, head) && append(out, cap, &used, gpu ? "gpu" : "software")
              && append(out, cap, &used, gpu ? "        # Vulkan GPU found: " : "        # software renderer, because: ");
    size_t reason_start = used;
    fit = fit && append(out, cap, &used, reason_utf8) && append(out, cap, &used, "\r\n");
    if (!fit) {
        if (cap > 0)
            out[0] = '\0';
        return 0;
    }
    // The reason comes from outside (a device name is the driver's text): a
    // line break in it would end the renderer line and start a line of its own.
    for (size_t i = reason_start; i < used - 2; ++i)
        if (out[i] == '\r' || out[i] == '\n')
            out[i] = ' ';
    return used;
}
