/*
 * Opens only a file it has just created: when CREATE_NEW finds the name taken, the name is deleted
 * and creation tried once more.
 */
#include "core/fresh_file.h"

static HANDLE create_new(const wchar_t* path, DWORD access, DWORD sharing, SECURITY_ATTRIBUTES* attributes)
{
    return CreateFileW(path, access, sharing, attributes, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

HANDLE create_fresh_file(const wchar_t* path, DWORD access, DWORD sharing, SECURITY_ATTRIBUTES* attributes)
{
    HANDLE file = create_new(path, access, sharing, attributes);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
        return file;
    // DeleteFileW removes a link or a reparse point itself.
    if (!DeleteFileW(path))
        return INVALID_HANDLE_VALUE;
    // Should the name reappear meanwhile, this fails too; nothing existing is opened.
    return create_new(path, access, sharing, attributes);
}
