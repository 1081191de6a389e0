// The Vulkan probe: looks for a Vulkan GPU to render on, through the loader
// in bin or the system's own. It runs in a second copy of the launcher
// (started by run_probe_process, settings/probe_process.h), so that a driver
// that crashes or hangs cannot take the launcher with it.
#pragma once
#include "settings/probe_report.h"
#include <stdint.h>

// The second copy's whole run: opens the section named after token, fills
// it with a probe_report and ends. Returns only when the section cannot be
// used (the status then tells the launcher nothing more than "no answer").
int run_vulkan_probe(uint64_t token);
