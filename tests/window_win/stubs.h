// Stand-ins for what the launcher window calls outside itself, so that the
// window procedure runs in process: the setup start, the line protocol and
// the settings file, and ending the script.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct window_stubs {
    int start_result = 1;                  // what start_setup returns
    std::vector<std::wstring> started;     // the image of each start_setup call
    std::function<void()> on_start;        // runs inside a successful start
    int progress = 0;                      // the "@progress" that the next block of lines carries
    int settings_written = 0;
    std::function<void()> on_settings;     // runs inside probe_vulkan_and_write_settings, as the window's
                                           // messages may
    int scripts_ended = 0;                 // end_setup_script calls (a confirmed cancel)
    std::function<void()> on_end_script;   // runs inside end_setup_script, as the reader's last output may
};
extern window_stubs stubs;
