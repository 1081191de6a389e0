// The floor of bench/answers.sh: a top-level window of the launcher window's
// class name, style and size that does nothing but take its messages. Pinged
// side by side with the launcher's window under the same load, its answer
// times are what the machine and Wine cost any window; what the launcher's
// window takes beyond them is its own work. Ends when its window is closed.
#include <windows.h>

static LRESULT CALLBACK idle_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    WNDCLASSW cls = {};
    cls.lpfnWndProc = idle_proc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = (HBRUSH)(INT_PTR)(COLOR_BTNFACE + 1);
    cls.lpszClassName = L"LVDizidoLauncher";
    RegisterClassW(&cls);
    HWND window = CreateWindowExW(0, cls.lpszClassName, L"Idle window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 640, 460, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
