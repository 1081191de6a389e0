// Running the Vulkan probe (settings/vulkan_probe.h) in a second copy of the
// launcher and taking its answer.
#pragma once
#include "settings/probe_report.h"

// Runs the probe in a second copy of the launcher and waits at most
// probe_time_limit_ms for it; in window mode the window's messages are
// handled meanwhile, so its handlers may run inside this call. Returns 1 with
// a checked report in out, whose devices it has logged; else 0 once it has logged what went wrong (the
// child's exception code, or no answer in time); the child has then ended.
int run_probe_process(probe_report* out);

enum { probe_time_limit_ms = 10000 };
