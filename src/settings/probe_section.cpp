/*
 * Draws tokens until one names a section that did not exist before, then hands over the handle and
 * leaves that token with the caller. A failed security setup or token draw ends it at once.
 */
#include "settings/probe_section.h"
#include "core/private_object.h"
#include "settings/probe_report.h"
#include "settings/probe_request.h"

enum { section_name_attempts = 4 };

HANDLE create_probe_section(uint64_t* token)
{
    user_only_security own;
    if (!make_user_only_security(&own))
        return nullptr;
    DWORD error = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < section_name_attempts; ++attempt) {
        if (!random_token(token))
            return nullptr;
        wchar_t name[probe_section_name_chars];
        probe_section_name(name, probe_section_name_chars, *token);
        HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, &own.attributes, PAGE_READWRITE, 0,
                                            sizeof(probe_report), name);
        if (!section) {
            error = GetLastError();   // taken by an object of another kind, or not ours to open
            continue;
        }
        // Creation also succeeds on an existing section and returns a handle to it; just the last
        // error tells, so it is read first.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return section;
        CloseHandle(section);
        error = ERROR_ALREADY_EXISTS;
    }
    SetLastError(error);
    return nullptr;
}
