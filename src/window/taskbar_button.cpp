/*
 * Keeps the view asked for and the view last sent in one static record, and sends the taskbar only
 * the difference. A view set before the button exists waits in that record until
 * on_taskbar_button_created sends it. watch_taskbar_button has to come first, since no message
 * matches until the id is registered.
 */
#include "window/taskbar_button.h"

static int com_loaded;

// The taskbar's class and the interface the button is driven through, as
// Windows defines them; the launcher needs no library of identifiers.
static const CLSID taskbar_list_class = {0x56fdf344, 0xfd6d, 0x11d0, {0x95, 0x8a, 0x00, 0x60, 0x97, 0xc9, 0xa0, 0x90}};
static const IID taskbar_list3_interface = {0xea1afb91, 0x9e28, 0x4b86, {0x90, 0xe9, 0x9e, 0x9f, 0x8a, 0x5e, 0xef, 0xaf}};

static ITaskbarList3* open_list()
{
    // Set only after CoInitializeEx succeeds, so close_list balances it with one CoUninitialize.
    // It stays set when creating the list fails, and a later attempt then does not initialize COM
    // a second time.
    if (!com_loaded) {
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
            return nullptr;
        com_loaded = 1;
    }
    ITaskbarList3* list = nullptr;
    if (FAILED(CoCreateInstance(taskbar_list_class, nullptr, CLSCTX_INPROC_SERVER, taskbar_list3_interface,
                                (void**)&list)))
        return nullptr;
    if (FAILED(list->HrInit())) {
        list->Release();
        return nullptr;
    }
    return list;
}

static void close_list(ITaskbarList3* list)
{
    // The list goes before COM does: an interface pointer must not be used once CoUninitialize has
    // run.
    if (list)
        list->Release();
    if (com_loaded)
        CoUninitialize();
    com_loaded = 0;
}

taskbar_button_seams taskbar_seams = {open_list, close_list, GetForegroundWindow, FlashWindowEx};

static struct {
    UINT created_message;   // "TaskbarButtonCreated", or 0
    HWND window;            // the window whose button exists, or null
    ITaskbarList3* list;
    taskbar_view wanted;
    taskbar_view shown;     // what the button shows; a new button shows nothing
} taskbar;

static TBPFLAG flag_of(taskbar_mode mode)
{
    switch (mode) {
    case taskbar_normal: return TBPF_NORMAL;
    case taskbar_paused: return TBPF_PAUSED;
    case taskbar_error: return TBPF_ERROR;
    case taskbar_none:
    default: return TBPF_NOPROGRESS;
    }
}

static void apply_wanted_view()
{
    // Without a list, shown is left as it was, so the wanted view still counts as unsent when a
    // later creation message opens one.
    if (!taskbar.window || !taskbar.list || same_taskbar_view(taskbar.wanted, taskbar.shown))
        return;
    // A value sent in the "no progress" state would switch it to normal, so
    // the state goes first.
    if (taskbar.wanted.mode != taskbar.shown.mode)
        taskbar.list->SetProgressState(taskbar.window, flag_of(taskbar.wanted.mode));
    // From {normal, 40} to {normal, 41} only the value is sent; from {normal, 41} to {none, 0}
    // only the state.
    if (taskbar.wanted.mode != taskbar_none)
        taskbar.list->SetProgressValue(taskbar.window, (ULONGLONG)taskbar.wanted.value, 100);
    taskbar.shown = taskbar.wanted;
}

void watch_taskbar_button(HWND window)
{
    taskbar.created_message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    if (taskbar.created_message)
        ChangeWindowMessageFilterEx(window, taskbar.created_message, MSGFLT_ALLOW, nullptr);
}

int is_taskbar_button_created(UINT message)
{
    return taskbar.created_message != 0 && message == taskbar.created_message;
}

void on_taskbar_button_created(HWND window)
{
    taskbar.window = window;
    // Without this reset, a remade button would stay blank: the wanted view would equal the one
    // sent to the old button and be skipped.
    taskbar.shown = taskbar_view{taskbar_none, 0};
    if (!taskbar.list)
        taskbar.list = taskbar_seams.open_list();
    apply_wanted_view();
}

void show_taskbar_view(taskbar_view view)
{
    taskbar.wanted = view;
    apply_wanted_view();
}

void flash_if_in_background(HWND window)
{
    // Null while no window has the foreground, as during a change of activation; the button
    // flashes then too.
    HWND foreground = taskbar_seams.foreground_window();
    if (foreground && GetAncestor(foreground, GA_ROOTOWNER) == window)
        return;
    FLASHWINFO flash = {};
    flash.cbSize = sizeof flash;
    flash.hwnd = window;
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;   // caption and button, until activated
    taskbar_seams.flash_window(&flash);
}

void close_taskbar_button()
{
    taskbar_seams.close_list(taskbar.list);
    taskbar.list = nullptr;
    taskbar.window = nullptr;
    taskbar.wanted = taskbar.shown = taskbar_view{taskbar_none, 0};
}
