// The pipe that carries the setup script's output to setup_reader.
#pragma once
#include <windows.h>

// The script's output pipe. Our end is read with overlapped reads, so that
// the reader can watch the script's process at the same time; the script's
// end is inheritable. An anonymous pipe cannot be read that way, so this is
// a named one of our own: the first instance of a name made from a random
// token, for one local client, which is us, and open to our user alone. A
// name that another process took first, by chance or on purpose, is passed
// over for a fresh one; so is a pipe whose client end another process opened
// between our making it and our opening that end, and that pipe is closed at
// once, so that nothing its opener writes reaches the run. Returns 0 with
// GetLastError() set on failure.
int create_output_pipe(HANDLE* read_end, HANDLE* write_end);
