// The renderer choice written into lv.ini after a successful setup.
#pragma once

// Probes Vulkan and writes lv.ini when it does not exist yet; logs its lines.
// In window mode the window's messages are handled while the probe runs.
void write_settings();

// Removes the temporary file that a launcher killed while writing lv.ini
// left behind. Called once at start.
void remove_stale_settings_temp();
