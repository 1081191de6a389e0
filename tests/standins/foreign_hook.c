/* A DLL of another program, as players' PCs put them into every process
 * with a window (input methods, screen-reader and antivirus hooks): a
 * message hook that, for an optional library it lacks, raises the usual
 * delay-load exception and catches it in its own frame. Its hook
 * (foreign_message_hook, WH_GETMESSAGE) acts on a posted WM_NULL whose
 * wParam is 0x4C56 and whose lParam is the code to raise, then sets the
 * event "Local\LvForeignHookCaught.<process id>" when it caught its own
 * exception. Written in C: the frame handler comes from the toolchain's
 * __try1, which C++ exception tables would clash with. */
#include <windows.h>
#include <excpt.h>

/* The filter of the frame below: the delay-load codes are handled there. */
__attribute__((used)) static LONG take_own_delay_load(EXCEPTION_POINTERS* e, void* frame)
{
    DWORD code = e->ExceptionRecord->ExceptionCode;
    (void)frame;
    return code == 0xC06D007Eu || code == 0xC06D007Fu ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

/* Returns 1 when the exception came back to this frame. */
__attribute__((noinline)) static int try_optional_library(DWORD code)
{
    /* Details of its own, shaped as any delay-load helper passes them. */
    struct {
        DWORD cb;
        const void* descriptor;
        const void* slot;
        const char* dll;
    } details = {sizeof details, 0, 0, "lvoptional.dll"};
    volatile int caught = 1;
    ULONG_PTR parameter = (ULONG_PTR)&details;
    __try1(take_own_delay_load)
    RaiseException(code, 0, 1, &parameter);
    caught = 0;
    __except1
    return caught;
}

__declspec(dllexport) LRESULT CALLBACK foreign_message_hook(int code, WPARAM w, LPARAM l)
{
    const MSG* msg = (const MSG*)l;
    if (code == HC_ACTION && msg->message == WM_NULL && msg->wParam == 0x4C56 &&
        try_optional_library((DWORD)msg->lParam)) {
        wchar_t name[64];
        wsprintfW(name, L"Local\\LvForeignHookCaught.%lu", GetCurrentProcessId());
        HANDLE caught = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
        if (caught) {
            SetEvent(caught);
            CloseHandle(caught);
        }
    }
    return CallNextHookEx(NULL, code, w, l);
}
