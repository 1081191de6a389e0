/*
 * Accepts a drop only when it is one existing file: count, path length and attributes are tested
 * in turn, and a refusal leaves out empty.
 */
#include "window/dropped_file.h"

void accept_dropped_files(HWND window)
{
    DragAcceptFiles(window, TRUE);
}

int dropped_file(HDROP drop, wchar_t* out, UINT cap)
{
    out[0] = L'\0';
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1)
        return 0;
    UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    // length leaves out the closing zero, so a path of cap characters is refused.
    if (length == 0 || length >= cap || DragQueryFileW(drop, 0, out, cap) != length) {
        out[0] = L'\0';
        return 0;
    }
    DWORD attributes = GetFileAttributesW(out);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        out[0] = L'\0';
        return 0;
    }
    return 1;
}
