// Placeholder until the setup runner lands: no script can be started.
#include "setup/setup_runner.h"
#include "core/launcher_state.h"
#include "core/log.h"

int start_setup(const wchar_t*)
{
    format_text(launcher_state.error_text, error_text_chars, L"%ls", L"The setup runner is not built yet.");
    return 0;
}

void handle_setup_line(const char* line) { log_raw(line); }
