#include "core/message_wait.h"

// As the window's own loop: the dialog keys (Tab, Esc, Enter) of the window
// the message is for, else the message itself.
static void dispatch(MSG* msg)
{
    HWND top = msg->hwnd ? GetAncestor(msg->hwnd, GA_ROOT) : nullptr;
    if (top && IsDialogMessageW(top, msg))
        return;
    TranslateMessage(msg);
    DispatchMessageW(msg);
}

DWORD wait_while_answering(HANDLE object, DWORD timeout_ms)
{
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    int quit = 0;
    WPARAM quit_code = 0;
    DWORD result;
    for (;;) {
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            // Messages that never stop coming do not stretch the limit.
            result = WaitForSingleObject(object, 0);
            break;
        }
        // MWMO_INPUTAVAILABLE: messages already seen but not yet taken wake
        // the wait too, so none waits for the next one to come.
        result = MsgWaitForMultipleObjectsEx(1, &object, (DWORD)(deadline - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (result != WAIT_OBJECT_0 + 1)
            break;
        // One message at a time, so that the object is looked at between them.
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            continue;   // only sent messages, answered inside PeekMessageW
        if (msg.message == WM_QUIT) {
            quit = 1;
            quit_code = msg.wParam;
        } else {
            dispatch(&msg);
        }
    }
    if (quit)
        PostQuitMessage((int)quit_code);
    return result == WAIT_OBJECT_0 || result == WAIT_TIMEOUT ? result : WAIT_FAILED;
}
