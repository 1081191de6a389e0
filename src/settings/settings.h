// The renderer choice written into lv.ini after a successful setup.
#pragma once

// Probes Vulkan and writes lv.ini when it does not exist yet; logs its lines.
void write_settings();
