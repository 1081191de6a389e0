#include "window/handed_image.h"
#include "claim/folder_claim.h"
#include "claim/image_payload.h"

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
