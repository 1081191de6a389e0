// The launcher window's procedure in process, with the setup stood in for
// (stubs.cpp): a dropped disc image, and what the taskbar button and the
// request to stay awake do at each start and end of a run. The taskbar list
// and the system calls are recorded through the seams.
#include "core/log.h"
#include "core/launcher_state.h"
#include "core/text.h"
#include "lang/ui_text.h"
#include "e2e/bidi_visual.h"
#include "e2e/harness.h"
#include "e2e/ui_driver.h"
#include "setup/keep_awake.h"
#include "setup/setup_messages.h"
#include "window/control_annotations.h"
#include "window/handed_image.h"
#include "claim/image_payload.h"
#include "window/launcher_window.h"
#include "window/session_end.h"
#include "window/taskbar_button.h"
#include "window/window_controls.h"
#include "window_win/stubs.h"
#include "setup/output_handover.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <atomic>
#include <thread>

using namespace e2e;

namespace {

std::vector<std::string> calls;   // every call through a seam, in order

std::string hex(unsigned long v)
{
    char text[16];
    snprintf(text, sizeof text, "%#lx", v);
    return text;
}

// Records what the window asks of the taskbar.
class fake_taskbar_list : public ITaskbarList3 {
public:
    HWND window = nullptr;
    bool wrong_window = false;   // a call for another window than the launcher's

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { *out = nullptr; return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { calls.push_back("release"); return 0; }
    HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND w, ULONGLONG done, ULONGLONG total) override
    {
        wrong_window = wrong_window || w != window;
        calls.push_back("value " + std::to_string(done) + "/" + std::to_string(total));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND w, TBPFLAG state) override
    {
        wrong_window = wrong_window || w != window;
        const char* name = state == TBPF_NOPROGRESS ? "none" : state == TBPF_NORMAL ? "normal"
                           : state == TBPF_PAUSED   ? "paused" : state == TBPF_ERROR ? "error" : "other";
        calls.push_back(std::string("state ") + name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return E_NOTIMPL; }
};

fake_taskbar_list taskbar_list;
HWND foreground;   // what GetForegroundWindow answers

ITaskbarList3* fake_open_list()
{
    calls.push_back("open");
    return &taskbar_list;
}

void fake_close_list(ITaskbarList3* list)
{
    if (list)
        list->Release();
    calls.push_back("close");
}

HWND WINAPI fake_foreground()
{
    return foreground;
}

BOOL WINAPI fake_flash(PFLASHWINFO info)
{
    calls.push_back("flash " + hex(info->dwFlags) + (info->hwnd == launcher_state.main_window ? "" : " elsewhere"));
    return TRUE;
}

EXECUTION_STATE WINAPI fake_set_thread_execution_state(EXECUTION_STATE flags)
{
    calls.push_back("awake " + hex(flags));
    return ES_CONTINUOUS;
}

// What the window asks of the session's end, apart from calls: the reason
// it gives Windows, and the exit it asks for.
std::vector<std::string> session_calls;

BOOL WINAPI fake_create_reason(HWND w, LPCWSTR reason)
{
    session_calls.push_back("reason " + utf8(reason) + (w == launcher_state.main_window ? "" : " elsewhere"));
    return FALSE;   // as Wine answers
}

BOOL WINAPI fake_destroy_reason(HWND w)
{
    session_calls.push_back(std::string("no reason") + (w == launcher_state.main_window ? "" : " elsewhere"));
    return TRUE;
}

void WINAPI fake_end_process(UINT status)
{
    session_calls.push_back("exit " + std::to_string(status));
}

// The annotation service as the window meets it: Windows' takes each
// property, Wine's refuses them (E_NOTIMPL). Records what it is asked.
class fake_annotations : public IAccPropServices {
public:
    HRESULT answer = S_OK;
    std::vector<std::string> asked;

    static std::string control_name(HWND w)
    {
        return w == launcher_state.progress_bar ? "bar" : w == launcher_state.output_pane ? "pane"
               : w == launcher_state.status_label ? "status" : "another window";
    }
    static std::string target(HWND w, DWORD object, DWORD child)
    {
        return control_name(w) + (object == (DWORD)OBJID_CLIENT && child == CHILDID_SELF ? "" : " (not its client)");
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { *out = nullptr; return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { asked.push_back("release"); return 0; }
    HRESULT STDMETHODCALLTYPE SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                            AnnoScope) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHwndProp(HWND w, DWORD object, DWORD child, MSAAPROPID property,
                                          VARIANT value) override
    {
        asked.push_back("set " + target(w, object, child) + " " + property_name(property) + " " +
                        (value.vt == VT_I4 ? std::to_string(value.lVal) : "?"));
        return answer;
    }
    HRESULT STDMETHODCALLTYPE SetHwndPropStr(HWND w, DWORD object, DWORD child, MSAAPROPID property,
                                             LPCWSTR text) override
    {
        asked.push_back("set " + target(w, object, child) + " " + property_name(property) + " " + utf8(text));
        return answer;
    }
    HRESULT STDMETHODCALLTYPE SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                                AnnoScope) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearHwndProps(HWND w, DWORD object, DWORD child, const MSAAPROPID* properties,
                                             int count) override
    {
        std::string line = "clear " + target(w, object, child);
        for (int i = 0; i < count; ++i)
            line += " " + property_name(properties[i]);
        asked.push_back(line);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                                 AnnoScope) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override
    {
        return E_NOTIMPL;
    }

private:
    static std::string property_name(const MSAAPROPID& property)
    {
        static const GUID name = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
        static const GUID live = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
        return IsEqualGUID(property, name) ? "name" : IsEqualGUID(property, live) ? "live-setting" : "another property";
    }
};

fake_annotations annotations;
// The service the next window opens: the fake, none, or (null) the system's.
enum { system_service, fake_service, no_service } annotation_service = system_service;
annotation_seams system_annotations;

IAccPropServices* open_annotation_service()
{
    if (annotation_service == system_service)
        return system_annotations.open_service();
    return annotation_service == fake_service ? &annotations : nullptr;
}

const std::string ask_awake = "awake 0x80000001", clear_awake = "awake 0x80000000";
const unsigned long flash_until_active = FLASHW_ALL | FLASHW_TIMERNOFG;

class WindowEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_taskbar = taskbar_seams;
        saved_awake = awake_seams;
        saved_session = session_seams;
        if (!system_annotations.open_service)
            system_annotations = annotations_seams;
        annotations_seams = {open_annotation_service};
        annotations.asked.clear();
        session_seams = {fake_create_reason, fake_destroy_reason, fake_end_process};
        session_calls.clear();
        taskbar_seams = {fake_open_list, fake_close_list, fake_foreground, fake_flash};
        awake_seams = {fake_set_thread_execution_state};
        calls.clear();
        stubs = window_stubs();
        foreground = nullptr;

        launcher_state = launcher_state_record();
        launcher_state.batch = 1;   // failure messages are logged, not shown
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"lv-window-events-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), nullptr);
        copy_text(launcher_state.install_dir, install_dir_chars, folder.c_str());
        log_path = folder + L"\\launcher.log";
        DeleteFileW(log_path.c_str());
        launcher_state.log_file = open_log_file(log_path.c_str());
        lstrcpyW(launcher_state.release_version, L"0.1");
        image = folder + L"\\disc.iso";
        FILE* f = _wfopen(image.c_str(), L"wb");
        fputs("the player's disc image", f);
        fclose(f);

        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&icc);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = launcher_wnd_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LVDizidoLauncher";
        RegisterClassW(&wc);   // once per process; later calls find it there
        window = CreateWindowExW(0, wc.lpszClassName, L"test", WS_OVERLAPPEDWINDOW, 0, 0, 640, 460, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(launcher_state.main_window, window);
        taskbar_list.window = window;
        taskbar_list.wrong_window = false;
    }

    void TearDown() override
    {
        if (IsWindow(window))
            DestroyWindow(window);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}   // the quit message of the destruction
        CloseHandle(launcher_state.log_file);
        launcher_state.log_file = nullptr;
        EXPECT_FALSE(taskbar_list.wrong_window);
        taskbar_seams = saved_taskbar;
        awake_seams = saved_awake;
        session_seams = saved_session;
        annotations_seams = system_annotations;
        annotation_service = system_service;
        DeleteFileW(image.c_str());
        DeleteFileW(log_path.c_str());
        RemoveDirectoryW(folder.c_str());
    }

    // Drops the given paths on the window as Explorer would.
    void drop(const std::vector<std::wstring>& paths)
    {
        size_t chars = 1;
        for (const std::wstring& p : paths)
            chars += p.size() + 1;
        HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
        DROPFILES* files = (DROPFILES*)GlobalLock(memory);
        files->pFiles = sizeof(DROPFILES);
        files->fWide = TRUE;
        wchar_t* at = (wchar_t*)(files + 1);
        for (const std::wstring& p : paths) {
            memcpy(at, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
            at += p.size() + 1;
        }
        GlobalUnlock(memory);
        SendMessageW(window, WM_DROPFILES, (WPARAM)memory, 0);   // the window releases the drop
    }

    // Output handed over as the reader does, then taken at once: the
    // wake-up that the hand-over posted finds nothing left.
    void lines_with_progress(int progress)
    {
        stubs.progress = progress;
        line_block lines;   // the stand-in protocol does not read it; the window frees its copy
        block_begin(&lines);
        block_add(&lines, "line");
        post_lines(&lines);
        SendMessageW(window, WM_SETUP_OUTPUT_WAITING, 0, 0);
    }

    // Output the reader hands over that the window has not taken yet.
    static void queue_lines(const std::vector<const char*>& texts)
    {
        line_block lines;
        block_begin(&lines);
        for (const char* text : texts)
            block_add(&lines, text);
        post_lines(&lines);
    }

    void run_ends(DWORD status, int done, int need_iso)
    {
        launcher_state.setup_done = done;
        launcher_state.setup_need_iso = need_iso;
        post_end(status);
        SendMessageW(window, WM_SETUP_OUTPUT_WAITING, 0, 0);
    }

    void taskbar_button_created()
    {
        SendMessageW(window, RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0);
    }

    std::vector<std::string> take_calls()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    std::vector<std::string> log_lines()
    {
        std::vector<std::string> lines;
        FILE* f = _wfopen(log_path.c_str(), L"rb");
        char line[4096];
        while (f && fgets(line, sizeof line, f)) {
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
                l.pop_back();
            lines.push_back(l.size() > 9 && l[2] == ':' ? l.substr(9) : l);
        }
        if (f)
            fclose(f);
        return lines;
    }

    HWND control(int id) { return GetDlgItem(window, id); }

    HWND window = nullptr;
    std::wstring folder, log_path, image;
    taskbar_button_seams saved_taskbar;
    keep_awake_seams saved_awake;
    session_end_seams saved_session;
};

}  // namespace

TEST_F(WindowEvents, DroppedImageStartsARunThatTaskbarAndSleepRequestFollow)
{
    drop({image});
    EXPECT_EQ(stubs.started, std::vector<std::wstring>{image});
    EXPECT_TRUE(contains(log_lines(), "disc image chosen: " + utf8(image)));
    EXPECT_FALSE(IsWindowEnabled(control(ID_CHOOSE_ISO)));
    EXPECT_EQ(ui_driver::text(control(ID_CLOSE)), L"Cancel");
    // No taskbar call before the taskbar has made the button.
    EXPECT_EQ(take_calls(), std::vector<std::string>{ask_awake});

    taskbar_button_created();
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"open", "state normal", "value 0/100"}));
    lines_with_progress(40);
    lines_with_progress(40);
    EXPECT_EQ(take_calls(), std::vector<std::string>{"value 40/100"});

    HWND elsewhere = CreateWindowExW(0, L"STATIC", L"another program", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
    foreground = elsewhere;
    run_ends(5, 0, 1);
    EXPECT_EQ(take_calls(), (std::vector<std::string>{clear_awake, "state paused", "value 40/100",
                                                      "flash " + hex(flash_until_active)}));
    EXPECT_EQ(ui_driver::text(launcher_state.status_label), L"Choose your disc image to begin.");

    // Explorer restarted: the new button gets the view again, from the same list.
    taskbar_button_created();
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"state paused", "value 40/100"}));

    DestroyWindow(window);
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"release", "close"}));
    DestroyWindow(elsewhere);
}

TEST_F(WindowEvents, DropsThatStartNothing)
{
    std::wstring other = folder + L"\\other.iso";
    fclose(_wfopen(other.c_str(), L"wb"));
    struct {
        const char* name;
        std::vector<std::wstring> paths;
        int running;
        bool disabled;   // a dialog of ours holds the window
    } cases[] = {
        {"two files", {image, other}, 0, false},
        {"a folder", {folder}, 0, false},
        {"a missing file", {folder + L"\\gone.iso"}, 0, false},
        {"during a run", {image}, 1, false},
        {"while a dialog holds the window", {image}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launcher_state.setup_running = c.running;
        EnableWindow(window, !c.disabled);
        drop(c.paths);
        EXPECT_TRUE(stubs.started.empty());
        EXPECT_TRUE(take_calls().empty());
    }
    EnableWindow(window, TRUE);
    launcher_state.setup_running = 0;
    for (const std::string& line : log_lines())
        EXPECT_EQ(line.find("disc image chosen"), std::string::npos) << line;
    DeleteFileW(other.c_str());
}

// A start that fails keeps the PC's sleep as it was; the taskbar button
// shows the failure that the box tells.
TEST_F(WindowEvents, StartThatFailsShowsAnErrorAndAsksNoWakefulness)
{
    taskbar_button_created();
    take_calls();
    stubs.start_result = 0;
    drop({image});
    EXPECT_EQ(stubs.started.size(), 1u);
    EXPECT_TRUE(contains(log_lines(), "message: The bundled Python could not be started (Windows error 2)."));
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"state error", "value 100/100"}));
    EXPECT_TRUE(IsWindowEnabled(control(ID_CHOOSE_ISO)));
}

TEST_F(WindowEvents, EachOutcomeOnTheTaskbar)
{
    enum { other_program, the_window, its_question_box, none };
    struct {
        const char* name;
        DWORD status;
        int done, need_iso, no_start;
        int in_front;
        std::vector<std::string> after_end;
    } cases[] = {
        {"success: cleared, and the window closes for the game", 0, 1, 0, 0, other_program,
         {clear_awake, "state none"}},
        {"success with --no-start", 0, 1, 0, 1, other_program,
         {clear_awake, "state none", "flash " + hex(flash_until_active)}},
        {"image asked for, window in front", 1, 0, 1, 0, the_window, {clear_awake, "state paused", "value 60/100"}},
        {"image asked for, its own box in front", 1, 0, 1, 0, its_question_box,
         {clear_awake, "state paused", "value 60/100"}},
        {"failure", 3, 0, 0, 0, none, {clear_awake, "state error", "value 60/100", "flash " + hex(flash_until_active)}},
        {"\"@done\" with a failure status", 1, 1, 0, 1, other_program,
         {clear_awake, "state error", "value 60/100", "flash " + hex(flash_until_active)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        launcher_state.no_start = c.no_start;
        taskbar_button_created();
        drop({image});
        lines_with_progress(60);
        take_calls();
        HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
        HWND owned = CreateWindowExW(0, L"STATIC", L"question", WS_POPUP, 0, 0, 10, 10, window, nullptr, nullptr,
                                     nullptr);
        foreground = c.in_front == other_program ? other
                     : c.in_front == the_window  ? window
                     : c.in_front == its_question_box ? owned : nullptr;
        run_ends(c.status, c.done, c.need_iso);
        std::vector<std::string> got = take_calls();
        bool closes = c.status == 0 && c.done && !c.no_start;
        if (closes) {
            EXPECT_FALSE(IsWindow(window));
            ASSERT_GE(got.size(), 2u);
            EXPECT_EQ(std::vector<std::string>(got.end() - 2, got.end()),
                      (std::vector<std::string>{"release", "close"}));
            got.resize(got.size() - 2);
        }
        EXPECT_EQ(got, c.after_end);
        DestroyWindow(other);
    }
}

TEST_F(WindowEvents, WindowClosedDuringARunClearsTheSleepRequest)
{
    drop({image});
    EXPECT_EQ(take_calls(), std::vector<std::string>{ask_awake});
    DestroyWindow(window);   // as after a confirmed cancel
    EXPECT_EQ(take_calls(), (std::vector<std::string>{clear_awake, "close"}));
}

// While the renderer of a successful run is chosen the window answers, but
// starts nothing: Choose is off, and a dropped image or a stray wake-up does
// nothing. Then the Ready state as usual, which takes a drop again.
TEST_F(WindowEvents, RendererChoiceStartsNoRun)
{
    launcher_state.no_start = 1;
    drop({image});
    stubs.on_settings = [&] {
        EXPECT_FALSE(IsWindowEnabled(control(ID_CHOOSE_ISO)));
        EXPECT_EQ(ui_driver::text(control(ID_CLOSE)), L"Close");
        drop({image});
        SendMessageW(window, WM_SETUP_OUTPUT_WAITING, 0, 0);
    };
    run_ends(0, 1, 0);
    EXPECT_EQ(stubs.settings_written, 1);
    EXPECT_EQ(stubs.started.size(), 1u);
    EXPECT_EQ(ui_driver::text(launcher_state.status_label), L"Ready.");
    EXPECT_TRUE(IsWindowEnabled(control(ID_CHOOSE_ISO)));

    stubs.on_settings = nullptr;
    drop({image});
    EXPECT_EQ(stubs.started.size(), 2u);
}

// A close while the renderer is chosen closes the window at once, without a
// question, as it would once Ready; the choice is still made and setup_done
// stays set, so the run goes on.
TEST_F(WindowEvents, CloseWhileTheRendererIsChosen)
{
    for (int no_start : {0, 1}) {
        SCOPED_TRACE(no_start ? "--no-start" : "the game follows");
        TearDown();
        SetUp();
        launcher_state.no_start = no_start;
        drop({image});
        bool closed_inside = false;
        stubs.on_settings = [&] {
            SendMessageW(window, WM_COMMAND, ID_CLOSE, 0);
            closed_inside = !IsWindow(window);
        };
        run_ends(0, 1, 0);
        EXPECT_TRUE(closed_inside);
        EXPECT_EQ(stubs.settings_written, 1);
        EXPECT_EQ(launcher_state.setup_done, 1);
        EXPECT_EQ(stubs.scripts_ended, 0);
        for (const std::string& line : log_lines())
            EXPECT_EQ(line.find("cancelled"), std::string::npos) << line;
        MSG msg;
        EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    }
}

// The first run, started by run_setup_window itself, with its message loop.
TEST_F(WindowEvents, FirstRunOfTheWindow)
{
    DestroyWindow(window);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    take_calls();
    lstrcpyW(launcher_state.iso_path, image.c_str());
    stubs.on_start = [] {
        calls.push_back("started");
        post_end(0);   // no "@done": failed
        PostMessageW(launcher_state.main_window, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(run_setup_window(GetModuleHandleW(nullptr)), 1);
    EXPECT_EQ(stubs.started, std::vector<std::wstring>{image});
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"started", ask_awake, clear_awake,
                                                      "flash " + hex(flash_until_active), "close"}));
    window = nullptr;
}

namespace {

const std::string building = "reason Lornvale Dizido is building the game.";

LRESULT query_end(HWND window, LPARAM reason)
{
    return SendMessageW(window, WM_QUERYENDSESSION, 0, reason);
}

}  // namespace

// While a run is under way Windows is given the reason and asked to wait,
// unless it ends the session whatever the answer; otherwise, and once the run
// is over, the session may end and its end changes nothing.
TEST_F(WindowEvents, TheSessionEndWaitsForARunOnly)
{
    struct { const char* name; LPARAM reason; LRESULT during_run; } cases[] = {
        {"shut-down", 0, FALSE},
        {"log-off", (LPARAM)ENDSESSION_LOGOFF, FALSE},
        {"critical", (LPARAM)ENDSESSION_CRITICAL, TRUE},
        {"a program asking it to close", (LPARAM)ENDSESSION_CLOSEAPP, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query_end(window, c.reason), TRUE) << c.name << ", before a run";
    drop({image});
    EXPECT_EQ(session_calls, std::vector<std::string>{building});
    for (const auto& c : cases)
        EXPECT_EQ(query_end(window, c.reason), c.during_run) << c.name << ", during a run";
    EXPECT_EQ(log_lines().back(), "Windows' restart manager asked the launcher to close (an installer or an update); "
                                  "refused during the build");
    SendMessageW(window, WM_ENDSESSION, FALSE, 0);   // the player waited: nothing changes
    EXPECT_TRUE(launcher_state.setup_running);

    run_ends(3, 0, 0);
    EXPECT_EQ(session_calls, (std::vector<std::string>{building, "no reason"}));
    for (const auto& c : cases)
        EXPECT_EQ(query_end(window, c.reason), TRUE) << c.name << ", after the run";
    SendMessageW(window, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(session_calls.size(), 2u) << "no exit asked for outside a run";
    EXPECT_EQ(stubs.scripts_ended, 0);

    drop({image});   // the next run holds it again, until the window goes with it
    DestroyWindow(window);
    EXPECT_EQ(session_calls, (std::vector<std::string>{building, "no reason", building, "no reason"}));
}

// Windows draws the reason itself, in its own language's direction: in
// Arabic the reason reads right to left on a left-to-right Windows too, the
// product's name in order.
TEST_F(WindowEvents, TheSessionEndReasonReadsRightToLeftOnAnyWindows)
{
    ASSERT_TRUE(choose_ui_language_by_tag(L"ar"));
    drop({image});
    choose_ui_language_by_tag(L"en");
    ASSERT_EQ(session_calls.size(), 1u);
    std::wstring reason = wide(session_calls[0].substr(strlen("reason ")));
    EXPECT_NE(reason.find(L"\u0627\u0644\u0644\u0639\u0628\u0629"), std::wstring::npos) << session_calls[0];
    EXPECT_EQ(e2e::visual(reason, false), e2e::visual(reason, true)) << session_calls[0];
    EXPECT_TRUE(e2e::keeps_order(reason, L"Lornvale Dizido"));
}

// Windows ends the session during a run anyway (the player insisted, or a
// critical end): the script is ended, the output the window had not taken
// (queued, and what the reader still delivers of the ended script) goes
// into the log, then one line says why, exit status 1, no box.
TEST_F(WindowEvents, TheSessionEndedDuringARunEndsItWithStatusOne)
{
    struct { const char* name; LPARAM reason; const char* line; } cases[] = {
        {"log-off", (LPARAM)ENDSESSION_LOGOFF,
         "the Windows session ended during the build (log-off); the build was stopped"},
        {"shut-down", (LPARAM)ENDSESSION_CRITICAL,
         "the Windows session ended during the build (shut-down or restart); the build was stopped"},
        {"a program closing it all the same", (LPARAM)ENDSESSION_CLOSEAPP,
         "Windows' restart manager closed the launcher during the build (an installer or an update); the build was "
         "stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        launcher_state.batch = 0;   // a box would show, and hold this test
        drop({image});
        launcher_state.setup_done = 1;   // "@done" came, but the script did not end
        query_end(window, c.reason);
        queue_lines({"queued first", "queued second"});   // the window has not taken them
        stubs.on_end_script = [&] {
            queue_lines({"its last words"});
            post_end(1);
        };
        SendMessageW(window, WM_ENDSESSION, TRUE, c.reason);
        EXPECT_EQ(session_calls, (std::vector<std::string>{building, "exit " + std::to_string(exit_session_ended)}));
        EXPECT_EQ(stubs.scripts_ended, 1);
        EXPECT_EQ(launcher_state.setup_done, 0);
        std::vector<std::string> log = log_lines();
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
                  (std::vector<std::string>{"  queued first", "  queued second", "  its last words", c.line}));
        for (const std::string& line : log)
            EXPECT_EQ(line.find("message: "), std::string::npos) << line;
    }
}

namespace {

// The boxes of this thread (the window's own), as the player sees them.
std::vector<HWND> boxes_shown()
{
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM out) {
            wchar_t cls[16] = {};
            GetClassNameW(w, cls, 16);
            if (lstrcmpW(cls, L"#32770") == 0 && IsWindowVisible(w))
                ((std::vector<HWND>*)out)->push_back(w);
            return TRUE;
        },
        (LPARAM)&found);
    return found;
}

std::wstring box_text(HWND box)
{
    return ui_driver::text(GetDlgItem(box, 0xFFFF));
}

void press(HWND box, int button)
{
    PostMessageW(box, WM_COMMAND, button, 0);
}

// Plays steps against the boxes of the window, one step per box as each
// comes up, from a timer that runs inside the box's own message loop. A step
// ends by answering its box (posted); the next waits for a new one. Boxes
// that stack, or that no step answers in time, fail the test and are
// answered, so that it goes on.
struct box_player {
    std::vector<std::function<void(HWND)>> steps;
    size_t next = 0;
    HWND answered = nullptr;
    ULONGLONG deadline = 0;
    bool failed = false;

    static box_player* playing;
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
    {
        box_player& p = *playing;
        std::vector<HWND> boxes = boxes_shown();
        bool late = GetTickCount64() > p.deadline;
        if (boxes.size() > 1 || (late && !boxes.empty())) {
            if (!p.failed)
                ADD_FAILURE() << (late ? "a box was left unanswered" : "boxes stacked");
            p.failed = true;
            for (HWND box : boxes)
                press(box, IDOK);   // ends any box, whatever its buttons
            return;
        }
        if (p.next == p.steps.size() || (p.answered && IsWindow(p.answered)) || boxes.empty())
            return;
        p.answered = boxes[0];
        p.steps[p.next++](boxes[0]);
    }

    // Runs action (which opens the first box), playing the steps meanwhile.
    void play(const std::function<void()>& action)
    {
        playing = this;
        deadline = GetTickCount64() + 10000;
        UINT_PTR timer = SetTimer(nullptr, 0, 20, tick);
        action();
        // Boxes that come after the action has returned.
        wait_until([&] {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            return next == steps.size() && !(answered && IsWindow(answered));
        }, 12000);
        KillTimer(nullptr, timer);
        EXPECT_EQ(next, steps.size()) << "a box never came";
    }
};
box_player* box_player::playing;

}  // namespace

// The failure box of a run is the window's: while it is up the window is
// disabled, and a dropped image or a close starts nothing and stacks nothing.
// Once it is answered, a drop starts a run as usual.
TEST_F(WindowEvents, AFailureBoxHoldsTheWindowUntilAnswered)
{
    launcher_state.batch = 0;
    drop({image});
    box_player boxes;
    boxes.steps = {[&](HWND box) {
        EXPECT_EQ(GetWindow(box, GW_OWNER), window);
        EXPECT_FALSE(IsWindowEnabled(window));
        EXPECT_NE(box_text(box).find(L"The build stopped."), std::wstring::npos);
        drop({image});
        EnableWindow(window, TRUE);   // another program enables it: still no run behind the box
        drop({image});
        SendMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindow(window));
        EXPECT_EQ(stubs.started.size(), 1u);
        press(box, IDOK);
    }};
    boxes.play([&] { run_ends(3, 0, 0); });
    EXPECT_TRUE(IsWindowEnabled(window));
    drop({image});
    EXPECT_EQ(stubs.started.size(), 2u);
}

// A run that fails while the close question is up: its message is logged at
// once and shown after the answer, never over the question; Yes then closes
// the window, No keeps it, stopped.
TEST_F(WindowEvents, ARunThatFailsUnderTheQuestionIsToldAfterIt)
{
    for (int button : {IDNO, IDYES}) {
        SCOPED_TRACE(button == IDYES ? "Yes" : "No");
        TearDown();
        SetUp();
        launcher_state.batch = 0;
        drop({image});
        box_player boxes;
        boxes.steps = {
            [&](HWND question) {
                EXPECT_EQ(box_text(question), L"Stop the build? It will start again from the beginning next time.");
                EXPECT_EQ(GetWindow(question, GW_OWNER), window);
                run_ends(3, 0, 0);
                EXPECT_TRUE(contains(log_lines(), "message: The build stopped."));
                EXPECT_EQ(boxes_shown().size(), 1u);
                press(question, button);
            },
            [&](HWND failure) {
                EXPECT_NE(box_text(failure).find(L"The build stopped."), std::wstring::npos);
                EXPECT_EQ(GetWindow(failure, GW_OWNER), window);
                press(failure, IDOK);
            },
        };
        boxes.play([&] { SendMessageW(window, WM_CLOSE, 0, 0); });
        EXPECT_EQ(IsWindow(window), button == IDNO);
        EXPECT_EQ(stubs.scripts_ended, 0) << "the run had ended: nothing to cancel";
        int messages = 0;
        for (const std::string& line : log_lines())
            messages += line.rfind("message: ", 0) == 0;
        EXPECT_EQ(messages, 1);
    }
}

namespace {

const IID accessible_iid = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const IID enum_variant_iid = {0x00020404, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID null_iid = {};
const IID marshal_iid = {0x00000003, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID unknown_iid = {0x00000000, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID dispatch_iid = {0x00020400, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID ole_window_iid = {0x00000114, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};

VARIANT self_child()
{
    VARIANT child = {};
    child.vt = VT_I4;
    child.lVal = CHILDID_SELF;
    return child;
}

// The name a screen reader reads from the control's WM_GETOBJECT answer
// ("" when the control answers nothing itself, so the system's object
// stands).
std::wstring answered_name(HWND control)
{
    LRESULT answer = SendMessageW(control, WM_GETOBJECT, 0, (LPARAM)OBJID_CLIENT);
    if (answer <= 0)
        return L"";
    IAccessible* object = nullptr;
    if (FAILED(ObjectFromLresult(answer, accessible_iid, 0, (void**)&object)))
        return L"(no object)";
    BSTR name = nullptr;
    std::wstring text = SUCCEEDED(object->get_accName(self_child(), &name)) && name ? name : L"(no name)";
    SysFreeString(name);
    object->Release();
    return text;
}

}  // namespace

// Where the annotation service takes the names (Windows), the controls keep
// their own objects (an edit control's UI Automation proxy with them) and
// answer no WM_GETOBJECT themselves; where it refuses them (Wine) or there
// is none, they answer with our named objects. What was annotated is taken
// back when the window goes, and the service let go.
TEST_F(WindowEvents, NamesGoThroughTheAnnotationServiceWhereItTakesThem)
{
    const std::vector<std::string> asked = {"set bar name Build progress", "set pane name Setup output",
                                            "set status live-setting 1"};
    struct {
        const char* name;
        int service;
        HRESULT answer;
        std::vector<std::string> at_start;
        std::wstring bar, pane;
        std::vector<std::string> at_end;
    } cases[] = {
        {"Windows' service", fake_service, S_OK, asked, L"", L"",
         {"clear bar name", "clear pane name", "clear status live-setting", "release"}},
        {"Wine's service", fake_service, E_NOTIMPL, asked, L"Build progress", L"Setup output", {"release"}},
        {"no service", no_service, S_OK, {}, L"Build progress", L"Setup output", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        annotation_service = (decltype(annotation_service))c.service;
        annotations.answer = c.answer;
        SetUp();
        EXPECT_EQ(annotations.asked, c.at_start);
        EXPECT_EQ(answered_name(launcher_state.progress_bar), c.bar);
        EXPECT_EQ(answered_name(launcher_state.output_pane), c.pane);
        annotations.asked.clear();
        DestroyWindow(window);
        EXPECT_EQ(annotations.asked, c.at_end);
    }
}

// An object a screen reader holds is one COM object whichever interface it
// asks for, none of the standard object's interfaces comes out as ours, and
// IDispatch answers what IAccessible answers. When the window goes, the held
// object answers "disconnected" (never the bar's last value), and COM is
// unloaded from the window's thread.
TEST_F(WindowEvents, HeldObjectsKeepTheirIdentityAndAreDisconnectedWithTheWindow)
{
    HWND bar = launcher_state.progress_bar;
    SendMessageW(bar, PBM_SETPOS, 40, 0);
    IAccessible* object = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(bar, (DWORD)OBJID_CLIENT, accessible_iid, (void**)&object), S_OK);

    IUnknown* identity = nullptr;
    IOleWindow* ole_window = nullptr;
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(object->QueryInterface(unknown_iid, (void**)&identity), S_OK);
    ASSERT_EQ(object->QueryInterface(ole_window_iid, (void**)&ole_window), S_OK);
    ASSERT_EQ(object->QueryInterface(dispatch_iid, (void**)&dispatch), S_OK);
    for (IUnknown* face : {(IUnknown*)ole_window, (IUnknown*)dispatch}) {
        IUnknown* again = nullptr;
        ASSERT_EQ(face->QueryInterface(unknown_iid, (void**)&again), S_OK);
        EXPECT_EQ(again, identity);
        again->Release();
    }
    HWND behind = nullptr;
    EXPECT_EQ(ole_window->GetWindow(&behind), S_OK);
    EXPECT_EQ(behind, bar);
    for (const IID& lent : {enum_variant_iid, marshal_iid}) {
        void* out = &behind;
        EXPECT_EQ(object->QueryInterface(lent, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }

    // Through IDispatch, by name and by id, with the child given or left out.
    LPOLESTR names[] = {(LPOLESTR)L"accName", (LPOLESTR)L"accValue", (LPOLESTR)L"accRole"};
    DISPID ids[3] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(dispatch->GetIDsOfNames(null_iid, &names[i], 1, 0, &ids[i]), S_OK);
    EXPECT_EQ(ids[0], DISPID_ACC_NAME);
    EXPECT_EQ(ids[1], DISPID_ACC_VALUE);
    VARIANT child = self_child();
    DISPPARAMS none = {}, with_child = {&child, nullptr, 1, 0};
    VARIANT own_role;   // the standard object's (Wine gives the bar the role "client")
    VariantInit(&own_role);
    ASSERT_EQ(object->get_accRole(child, &own_role), S_OK);
    ASSERT_EQ(own_role.vt, VT_I4);
    struct {
        DISPID id;
        DISPPARAMS* params;
        VARTYPE type;
        std::wstring text;
    } gets[] = {
        {ids[0], &none, VT_BSTR, L"Build progress"},
        {ids[0], &with_child, VT_BSTR, L"Build progress"},
        {ids[1], &with_child, VT_BSTR, L"40%"},
        {ids[2], &none, VT_I4, L""},
    };
    for (const auto& g : gets) {
        SCOPED_TRACE(g.id);
        VARIANT result;
        VariantInit(&result);
        ASSERT_EQ(dispatch->Invoke(g.id, null_iid, 0, DISPATCH_PROPERTYGET, g.params, &result, nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(result.vt, g.type);
        if (g.type == VT_BSTR)
            EXPECT_EQ(std::wstring(result.bstrVal ? result.bstrVal : L""), g.text);
        else
            EXPECT_EQ(result.lVal, own_role.lVal);
        VariantClear(&result);
    }

    DestroyWindow(window);
    BSTR text = nullptr;
    EXPECT_EQ(object->get_accName(child, &text), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->get_accValue(child, &text), RPC_E_DISCONNECTED);
    EXPECT_EQ(text, nullptr);
    VARIANT role;
    VariantInit(&role);
    EXPECT_EQ(object->get_accRole(child, &role), RPC_E_DISCONNECTED);
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(dispatch->Invoke(DISPID_ACC_VALUE, null_iid, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
              RPC_E_DISCONNECTED);
    EXPECT_EQ(ole_window->GetWindow(&behind), RPC_E_DISCONNECTED);
    // Nothing of the window's COM is left on the thread: a free-threaded
    // start is as on a thread that never had it.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
    for (IUnknown* face : {(IUnknown*)ole_window, (IUnknown*)dispatch, identity, (IUnknown*)object})
        face->Release();
}

namespace {

// A hand-over as a second start sends it: the sender a launcher of this
// folder when from_our_folder says so.
bool sender_of_our_folder;
std::vector<std::wstring> paths_touched;

int fake_from_our_folder(DWORD)
{
    return sender_of_our_folder;
}

DWORD WINAPI fake_attributes(LPCWSTR path)
{
    paths_touched.push_back(path);
    return GetFileAttributesW(path);
}

struct handed_over {
    handed_image_seams kept = handed_seams;
    unsigned char payload[image_payload_header_bytes + (image_payload_max_chars + 1) * 2];
    COPYDATASTRUCT copy = {};
    handed_over(const std::wstring& path)
    {
        handed_seams = {fake_from_our_folder, fake_attributes};
        paths_touched.clear();
        size_t size = make_image_payload(payload, sizeof payload, 4242, path.c_str());
        copy = {image_payload_tag, (DWORD)size, payload};
    }
    ~handed_over() { handed_seams = kept; }
};

}  // namespace

// A disc image handed over by a process that is no launcher of this folder
// is refused before its path is touched (it may lead to a share); one from
// a launcher of the folder starts a run.
TEST_F(WindowEvents, AHandedImageIsTouchedOnlyOnceItsSenderIsKnown)
{
    handed_over h(image);
    for (bool ours : {false, true}) {
        SCOPED_TRACE(ours ? "a launcher of this folder" : "another program");
        sender_of_our_folder = ours;
        LRESULT answer = SendMessageW(window, WM_COPYDATA, 0, (LPARAM)&h.copy);
        EXPECT_EQ(answer, ours ? image_answer_run_started : image_answer_not_taken);
        EXPECT_EQ(paths_touched, ours ? std::vector<std::wstring>{image} : std::vector<std::wstring>{});
        EXPECT_EQ(stubs.started, ours ? std::vector<std::wstring>{image} : std::vector<std::wstring>{});
    }
}

namespace {

// The shut-down reason's call, held up (Windows' user32 busy, say) until
// the second start has its answer, or for 5 s at most.
HANDLE answered;
bool answered_during_the_call;

BOOL WINAPI slow_create_reason(HWND, LPCWSTR)
{
    answered_during_the_call = WaitForSingleObject(answered, 5000) == WAIT_OBJECT_0;
    return FALSE;
}

}  // namespace

// A second start waits for the hand-over's answer: it has it as soon as the
// run has started, whatever the calls that follow the start do meanwhile.
TEST_F(WindowEvents, AHandOverIsAnsweredOnceTheRunHasStarted)
{
    handed_over h(image);
    sender_of_our_folder = true;
    answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    answered_during_the_call = false;
    session_seams.create_reason = slow_create_reason;
    std::atomic<bool> done{false};
    DWORD_PTR answer = 0;
    std::thread second_start([&] {
        SendMessageTimeoutW(window, WM_COPYDATA, 0, (LPARAM)&h.copy, 0, 20000, &answer);
        SetEvent(answered);
        done = true;
    });
    while (!done) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    second_start.join();
    EXPECT_EQ(answer, (DWORD_PTR)image_answer_run_started);
    EXPECT_TRUE(answered_during_the_call) << "the answer waited for the calls after the start";
    EXPECT_EQ(stubs.started, std::vector<std::wstring>{image});
    EXPECT_TRUE(launcher_state.setup_running);
    CloseHandle(answered);
}
