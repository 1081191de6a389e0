// The renderer choice written into lv.ini after a successful setup.
#pragma once

// When lv.ini does not exist yet: checks for a Vulkan GPU in a probe process
// (up to probe_time_limit_ms, settings/probe_process.h), chooses the renderer
// and writes lv.ini; logs its lines. In window mode the window's messages
// are handled while the probe runs.
void check_vulkan_and_write_settings();

// Removes the temporary file that a launcher killed while writing lv.ini
// left behind. Called once at start.
void remove_stale_settings_temp();
