// Named objects of the launcher's own (the setup's output pipe, the Vulkan
// probe's section) that no other process may make first or open: a name
// nobody can guess, and access for the current user only.
#pragma once
#include <windows.h>
#include <stdint.h>

// A fresh token from the system's random source. Returns 0 with
// GetLastError() set when that source fails.
int random_token(uint64_t* token);

// Security attributes whose descriptor grants everything to the user of the
// launcher's token and nothing to anyone else (a protected DACL of one entry),
// for creating an object; handles made with them are not inheritable. The
// record points into itself: fill it where it stays until the object is made.
struct user_only_security {
    SECURITY_ATTRIBUTES attributes;
    SECURITY_DESCRIPTOR descriptor;
    alignas(8) BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    alignas(8) BYTE acl[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE];
};

// Returns 0 with GetLastError() set when the token or the descriptor cannot be read or built.
int make_user_only_security(user_only_security* out);
