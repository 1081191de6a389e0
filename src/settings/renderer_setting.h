// The renderer setting, chosen once after a successful setup: the Vulkan
// probe, the choice, and lv.ini written with it.
#pragma once

// When lv.ini does not exist yet: runs the Vulkan probe in a second copy of
// the launcher (up to probe_time_limit_ms, settings/probe_process.h), chooses
// the renderer from its report (settings/renderer_choice.h) and writes lv.ini
// (settings/settings_file.h); logs its lines. In window mode the window's
// messages are handled while the probe runs.
void probe_vulkan_and_write_settings();
