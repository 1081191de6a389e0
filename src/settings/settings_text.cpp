#include "settings/settings_text.h"
#include <string.h>

size_t make_settings_text(char* out, size_t cap, int gpu, const char* reason_utf8)
{
    int n = snprintf(out, cap,
                     "# Lornvale Dizido settings. The launcher wrote this file at the first start; "
                     "the game's Options menu\r\n"
                     "# (Down past Screen Position) changes and rewrites it. Delete it to get the "
                     "defaults back.\r\n"
                     "renderer = %s        # %s: %s\r\n",
                     gpu ? "gpu" : "software", gpu ? "Vulkan GPU found" : "software renderer, because",
                     reason_utf8);
    if (n < 0 || (size_t)n >= cap) {
        if (cap > 0)
            out[0] = '\0';
        return 0;
    }
    // The reason comes from outside (a device name is the driver's text): a
    // line break in it would end the renderer line and start a line of its own.
    for (size_t i = (size_t)n - 2 - strlen(reason_utf8); i < (size_t)n - 2; ++i)
        if (out[i] == '\r' || out[i] == '\n')
            out[i] = ' ';
    return (size_t)n;
}
