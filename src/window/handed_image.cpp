#include "window/handed_image.h"
#include "core/image_payload.h"
#include "core/single_instance.h"

// Whether our token's integrity lies above medium, the level at which the
// player's own programs (and so a second start) run: then Windows keeps
// their messages from our windows unless we let them in.
static int runs_above_medium()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return 0;
    union {
        TOKEN_MANDATORY_LABEL label;
        unsigned char bytes[64];   // the label and its SID
    } level;
    DWORD size = 0;
    int above = 0;
    if (GetTokenInformation(token, TokenIntegrityLevel, &level, sizeof level, &size)) {
        PSID sid = level.label.Label.Sid;
        UCHAR count = *GetSidSubAuthorityCount(sid);
        above = count > 0 && *GetSidSubAuthority(sid, count - 1u) > SECURITY_MANDATORY_MEDIUM_RID;
    }
    CloseHandle(token);
    return above;
}

void accept_handed_images(HWND window)
{
    if (runs_above_medium())
        ChangeWindowMessageFilterEx(window, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
}

int handed_image(const COPYDATASTRUCT* copy, wchar_t* out, size_t cap)
{
    uint32_t sender = 0;
    if (!copy || !read_image_payload(copy->dwData, copy->lpData, copy->cbData, &sender, out, cap))
        return 0;
    DWORD attributes = GetFileAttributesW(out);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)
        || !runs_from_our_folder(sender)) {
        out[0] = L'\0';
        return 0;
    }
    return 1;
}
