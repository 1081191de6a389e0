#pragma once
#include <windows.h>

// The whole run of the launcher; returns the process exit status.
int launcher_main(HINSTANCE instance);
