// Waiting on the main thread without leaving the window unanswered: a wait
// that keeps taking the thread's messages, for the waits of the window mode
// that can last seconds.
#pragma once
#include <windows.h>

// Waits up to timeout_ms (finite) for object while the thread's windows keep
// answering: sent messages are answered and posted ones dispatched as the
// message loop of the launcher window does, dialog keys included. Whatever
// the handlers do meanwhile is theirs to make safe. A quit message taken
// during the wait is posted again once it is over, for the loop it was meant
// for. Returns WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD wait_while_answering(HANDLE object, DWORD timeout_ms);
