#include "window/handed_image.h"
#include "claim/folder_claim.h"
#include "claim/image_payload.h"

handed_image_seams handed_seams = {runs_from_our_folder, GetFileAttributesW};

int handed_image(const COPYDATASTRUCT* copy, wchar_t* out, size_t cap)
{
    uint32_t sender = 0;
    if (!copy || !read_image_payload(copy->dwData, copy->lpData, copy->cbData, &sender, out, cap))
        return 0;
    // The sender first: the path is not touched before (it may lead to a
    // share that any program's message could make us reach).
    int taken = handed_seams.from_our_folder(sender);
    if (taken) {
        DWORD attributes = handed_seams.attributes(out);
        taken = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    if (!taken)
        out[0] = L'\0';
    return taken;
}
