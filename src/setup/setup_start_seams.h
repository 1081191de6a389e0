// The two steps of start_setup that follow the script's start and can fail:
// allocating the record for the reader and starting the reader thread. They
// go through these pointers so that a test can make them fail; the launcher
// never changes them.
#pragma once
#include "setup/setup_reader.h"

struct setup_start_seams {
    setup_pipe* (*allocate_pipe)();                 // null when out of memory
    HANDLE (*start_reader_thread)(setup_pipe* pipe); // null when no thread could start
};

extern setup_start_seams setup_seams;
