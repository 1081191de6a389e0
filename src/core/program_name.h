// The program name at the head of a Windows command line.
#pragma once

// Returns 1 when the command line holds anything after the program name,
// read as CommandLineToArgvW reads it: a name that starts with a quote runs
// to the next quote (no escapes) and one that does not runs to the first
// space or tab; only spaces and tabs may follow it in a line without
// arguments. Whatever else follows, even text glued to the closing quote,
// counts as arguments and is left to the real split.
int has_arguments(const wchar_t* command_line);

// The rest of the command line after the program name and the blanks that
// follow it, read as above.
const wchar_t* after_program_name(const wchar_t* command_line);
