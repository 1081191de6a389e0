// The start of the launcher's own image in memory, as the linker names it:
// its module handle, and the base of every RVA in its headers.
#pragma once
#include <windows.h>

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" IMAGE_DOS_HEADER __ImageBase;
