// The environment the setup script runs in: set in the launcher's own
// environment, so that every process started later inherits it too.
#pragma once

// PATH becomes the toolchain folder, the system folder and the Windows folder;
// PYTHONHOME and PYTHONPATH are removed.
void set_setup_environment(const wchar_t* toolchain);
