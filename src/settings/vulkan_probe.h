// Looks for a Vulkan GPU to render on, through the loader in bin or the
// system's own. Logs one line per device it looks at.
#pragma once
#include "settings/settings_text.h"

struct vulkan_probe_result {
    int found;                      // 1: a device was accepted
    wchar_t reason[reason_chars];   // its name, or why the game renders in software
};

void probe_vulkan(vulkan_probe_result* result);
