// Small fixed-buffer text helpers. None of them cuts silently: each says
// whether the whole text fit.
#pragma once
#include <stddef.h>

// Copies src into out (cap characters with terminator). Returns 1 when it
// fit whole, else 0 with the text cut at cap - 1 characters.
int copy_text(wchar_t* out, size_t cap, const wchar_t* src);

// Forms "dir\relative" into out. Returns 1 when it fit; else 0 and out is
// left empty, so that a cut path can never name another file.
int join_path(wchar_t* out, size_t cap, const wchar_t* dir, const wchar_t* relative);

// Appends text at out + *used, where out holds *used characters, when it
// fits whole with its terminator in cap. Returns 1 and moves *used on, or 0
// and leaves out as it was.
int append_text(wchar_t* out, size_t cap, size_t* used, const wchar_t* text);
