#include "setup/output_pipe.h"
#include "core/private_object.h"
#include "core/log.h"
#include "setup/setup_reader.h"
#include "setup/setup_start_seams.h"

enum {
    pipe_name_chars = 96,
    pipe_name_tries = 16,
};

// A fresh random name for each try; see the header.
int create_output_pipe(HANDLE* read_end, HANDLE* write_end)
{
    user_only_security own;
    if (!make_user_only_security(&own))
        return 0;
    DWORD error = ERROR_PIPE_BUSY;
    for (int attempt = 0; attempt < pipe_name_tries; ++attempt) {
        uint64_t token = 0;
        if (!setup_seams.new_pipe_token(&token))
            return 0;
        wchar_t name[pipe_name_chars];
        format_text(name, pipe_name_chars, L"\\\\.\\pipe\\Lornvale Dizido setup %016llx", (unsigned long long)token);
        HANDLE server = CreateNamedPipeW(name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                         1, 0, setup_pipe_bytes, 0, &own.attributes);
        if (server == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            if (error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY)
                continue;   // the name is taken: try the next one
            break;
        }
        SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
        HANDLE client = setup_seams.open_pipe_client(name, &inheritable);
        if (client == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            // Closing the only server end ends the instance: whoever opened it
            // first can no longer write into it, and what it wrote is gone.
            CloseHandle(server);
            if (error == ERROR_PIPE_BUSY)
                continue;   // another process opened its client end first: a fresh name too
            break;
        }
        *read_end = server;
        *write_end = client;
        return 1;
    }
    SetLastError(error);
    return 0;
}
