// How the launcher asks a second copy of itself to run the Vulkan probe:
// the internal switch on its command line and the name of the section that
// carries the answer back. No player needs the switch. The switch and the
// name keep the word "check" they were first made with: they are what the
// two copies of the same build agree on, like the log's texts.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
    probe_token_digits = 16,   // the token, as exactly this many lower-case hex digits
    probe_section_name_chars = 64,
};

// "\"<exe>\" --vulkan-check <token>". Returns 0 (out empty) when it does
// not fit in cap characters or exe holds a quote.
int format_probe_command_line(wchar_t* out, size_t cap, const wchar_t* exe, uint64_t token);

// Returns 1 and the token when the command line is the program name, the
// switch and a token of exactly probe_token_digits hex digits, and nothing
// else but trailing blanks. Any other line is an ordinary launcher start.
int read_probe_switch(const wchar_t* command_line, uint64_t* token);

// "Local\\Lornvale-vulkan-check-<token>", the section's name. Returns 0 when
// it does not fit in cap characters (probe_section_name_chars always holds it).
int probe_section_name(wchar_t* out, size_t cap, uint64_t token);
