// The wait that keeps the window answering, on a window of this thread.
#include "core/message_wait.h"
#include <gtest/gtest.h>
#include <process.h>
#include <vector>

namespace {

std::vector<UINT> handled;   // the messages the test window got, in order
bool flooding;               // each message handled posts the next one

LRESULT CALLBACK test_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message >= WM_APP) {
        handled.push_back(message);
        if (flooding)
            PostMessageW(window, WM_APP, 0, 0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

class MessageWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        handled.clear();
        flooding = false;
        WNDCLASSW wc = {};
        wc.lpfnWndProc = test_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LVMessageWaitTest";
        RegisterClassW(&wc);   // once per process; later calls find it there
        window = CreateWindowExW(0, wc.lpszClassName, L"wait", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }

    void TearDown() override
    {
        flooding = false;
        DestroyWindow(window);
        CloseHandle(event);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    }

    HWND window = nullptr;
    HANDLE event = nullptr;
};

unsigned __stdcall set_later(void* event)
{
    Sleep(300);
    SetEvent((HANDLE)event);
    return 0;
}

}  // namespace

// Posted messages are handled while the object is not there yet; the wait
// ends with the object, and a quit taken meanwhile is posted again after it.
TEST_F(MessageWait, HandlesMessagesAndGivesTheQuitBack)
{
    PostMessageW(window, WM_APP + 1, 0, 0);
    PostQuitMessage(7);
    PostMessageW(window, WM_APP + 2, 0, 0);
    HANDLE setter = (HANDLE)_beginthreadex(nullptr, 0, set_later, event, 0, nullptr);
    EXPECT_EQ(wait_while_answering(event, 20000), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(handled, (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    WaitForSingleObject(setter, INFINITE);
    CloseHandle(setter);
}

// Messages that never stop coming do not stretch the time limit, and an
// object that is there at once ends the wait at once.
TEST_F(MessageWait, FloodKeepsTheLimit)
{
    flooding = true;
    PostMessageW(window, WM_APP, 0, 0);
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(wait_while_answering(event, 300), (DWORD)WAIT_TIMEOUT);
    // Measured 300 to 342 ms over 15 runs on a loaded two-core machine; half a
    // second more is room for a busier one.
    EXPECT_LT(GetTickCount64() - start, 800u);
    EXPECT_GT(handled.size(), 10u);

    SetEvent(event);
    EXPECT_EQ(wait_while_answering(event, 300), (DWORD)WAIT_OBJECT_0);
}
