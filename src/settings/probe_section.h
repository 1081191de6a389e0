// The section that carries the Vulkan probe's answer back to the launcher.
#pragma once
#include <windows.h>
#include <stdint.h>

// A fresh, zero-filled section of one probe_report under the name a fresh
// token gives (settings/probe_request.h), that no other process made first,
// and open to our user alone, as the setup's output pipe is: the probe runs
// as that user, nobody else can read or change its answer. A name already
// taken is passed over for another token. Returns null with GetLastError()
// set when none could be made.
HANDLE create_probe_section(uint64_t* token);
