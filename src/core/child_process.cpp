/*
 * Opens NUL for a child's streams, starts children with a limited set of inherited handles, and
 * reads files for the launcher. The NUL handles are made inheritable because the handle list in
 * start_child can only narrow down inheritable handles, not make others so. start_child turns a
 * failed open into an unset stream, so callers can pass on what the open functions return
 * unchecked.
 */
#include "core/child_process.h"

enum {
    // InitializeProcThreadAttributeList asks for about 48 bytes for one
    // attribute on 64-bit Windows; a larger request is refused, not cut.
    attribute_list_bytes = 256,
    max_inherited = 2,
};

static HANDLE open_nul(DWORD access)
{
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
}

HANDLE open_nul_input()
{
    return open_nul(GENERIC_READ);
}

HANDLE open_nul_output()
{
    return open_nul(GENERIC_WRITE);
}

// A failed CreateFileW gives INVALID_HANDLE_VALUE, which is not null and would pass a plain test;
// after this, null is the one sign of no handle.
static HANDLE usable(HANDLE h)
{
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

int start_child(const wchar_t* application, wchar_t* command_line, DWORD flags, const wchar_t* folder,
                HANDLE input, HANDLE output, PROCESS_INFORMATION* started)
{
    input = usable(input);
    output = usable(output);

    // The list the child inherits: each handle once (the same handle twice
    // makes CreateProcessW fail).
    HANDLE inherited[max_inherited];
    DWORD count = 0;
    if (input)
        inherited[count++] = input;
    if (output && output != input)
        inherited[count++] = output;

    // The attribute list refers to the inherited array instead of copying it, so both must stay in
    // place until the list is deleted.
    alignas(16) unsigned char storage[attribute_list_bytes];
    auto attributes = (LPPROC_THREAD_ATTRIBUTE_LIST)storage;
    SIZE_T size = 0;
    // This first call is expected to fail: it only fills in the size needed.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size > sizeof storage) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size))
        return 0;
    // An empty list is not allowed: with nothing to hand over, nothing is inherited at all.
    if (count > 0 && !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                count * sizeof(HANDLE), nullptr, nullptr)) {
        // Saved around the clean-up, which may change the last error that the caller reads.
        DWORD error = GetLastError();
        DeleteProcThreadAttributeList(attributes);
        SetLastError(error);
        return 0;
    }

    STARTUPINFOEXW startup = {};
    // The size of the extended structure, which together with EXTENDED_STARTUPINFO_PRESENT makes
    // CreateProcessW read lpAttributeList.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = output;
    startup.lpAttributeList = attributes;
    BOOL ok = CreateProcessW(application, command_line, nullptr, nullptr, count > 0 ? TRUE : FALSE,
                             flags | EXTENDED_STARTUPINFO_PRESENT, nullptr, folder, &startup.StartupInfo, started);
    DWORD error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    SetLastError(error);
    return ok ? 1 : 0;
}

long long read_own_file(const wchar_t* path, void* into, size_t n, long long (*start_at)(long long size))
{
    // No security attributes: the handle is not inheritable.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    if (start_at) {
        LARGE_INTEGER size, from;
        from.QuadPart = start_at(GetFileSizeEx(file, &size) ? size.QuadPart : -1);
        SetFilePointerEx(file, from, nullptr, FILE_BEGIN);
    }
    size_t got = 0;
    DWORD read = 0;
    // ReadFile may deliver less than asked, so reading goes on until n bytes, the end of the file
    // or an error. An error midway still returns the bytes read so far, not -1.
    while (got < n && ReadFile(file, (char*)into + got, (DWORD)(n - got), &read, nullptr) && read > 0)
        got += read;
    CloseHandle(file);   // read only: nothing to lose
    return (long long)got;
}
