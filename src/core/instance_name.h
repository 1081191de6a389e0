// The name of the object by which launchers started from one release folder
// find each other. Pure: no Windows headers, so it is built and tested
// natively too.
#pragma once
#include <stddef.h>

enum {
    instance_name_chars = 64,
};

// Forms the name for a folder whose path is given in one letter case (the
// caller folds it as Windows compares paths): a fixed prefix in the session's
// namespace and a 64-bit hash of the path, so that any path, however long
// or whatever it holds, gives a valid name. out holds instance_name_chars.
void instance_object_name(const wchar_t* folded_folder, wchar_t* out);

// Folds ASCII letters to upper case in place: what is left when nothing
// better is at hand.
void fold_ascii_upper(wchar_t* text);
