// The open-file dialog's filter list: "<iso name>\0*.iso\0<all name>\0*.*\0\0".
#pragma once
#include <stddef.h>

enum { filter_chars = 512 };

// Forms the two pairs, each string zero-terminated and the list closed by
// one more zero, into out (cap characters). Names too long for out are cut
// (their patterns never): the list is always whole and well formed.
void form_image_filter(wchar_t* out, size_t cap, const wchar_t* iso_name, const wchar_t* all_name);
