/*
 * Draws 64-bit random tokens and builds security attributes for the current user alone.
 * make_user_only_security first reads the SID into the record, then builds the ACL, the descriptor
 * and the attributes on it, each step needing the one before.
 */
#include "core/private_object.h"
#include <ntsecapi.h>

int random_token(uint64_t* token)
{
    if (RtlGenRandom(token, sizeof *token))
        return 1;
    SetLastError(ERROR_GEN_FAILURE);   // it reports no reason of its own
    return 0;
}

// The user SID of the launcher's token, as a TOKEN_USER in buffer.
static int read_token_user(BYTE* buffer, DWORD size)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return 0;
    DWORD needed = 0;
    BOOL read = GetTokenInformation(token, TokenUser, buffer, size, &needed);
    // CloseHandle may change the last error, so the result of the query is kept across it.
    DWORD error = GetLastError();
    CloseHandle(token);
    SetLastError(error);
    return read;
}

int make_user_only_security(user_only_security* out)
{
    *out = user_only_security();
    if (!read_token_user(out->user, sizeof out->user))
        return 0;
    // Points into out->user, where the SID lies behind its TOKEN_USER.
    PSID user = ((TOKEN_USER*)out->user)->User.Sid;
    ACL* acl = (ACL*)out->acl;
    // SE_DACL_PROTECTED keeps inheritable entries of a parent from joining the single entry added
    // here.
    if (!InitializeAcl(acl, sizeof out->acl, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, user)
        || !InitializeSecurityDescriptor(&out->descriptor, SECURITY_DESCRIPTOR_REVISION)
        || !SetSecurityDescriptorDacl(&out->descriptor, TRUE, acl, FALSE)
        || !SetSecurityDescriptorControl(&out->descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return 0;
    out->attributes.nLength = sizeof out->attributes;
    out->attributes.lpSecurityDescriptor = &out->descriptor;
    out->attributes.bInheritHandle = FALSE;
    return 1;
}
