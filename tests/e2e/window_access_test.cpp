// The launcher window as a screen reader and a keyboard-only player meet it,
// from another process: the controls' names through MSAA, the status line's
// live-region announcements through a WinEvent hook, and the keyboard focus
// and keys through real input.
#define CINTERFACE
#include "e2e/harness.h"
#include "e2e/ui_driver.h"
#include <gtest/gtest.h>
#include <oleacc.h>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;

namespace {

const wchar_t caption[] = L"Lornvale Dizido";
const wchar_t waiting[] = L"Choose your disc image to begin.";

// IID_IAccessible as Windows defines it (the import library's symbol is a thunk).
const IID accessible_interface = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

struct com_scope {
    com_scope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~com_scope() { CoUninitialize(); }
};

// What MSAA tells of a control's client object; role -1 when none came.
struct accessible_facts {
    bool found = false;
    std::wstring name, value;
    long role = -1;
};

accessible_facts read_accessible(HWND control)
{
    accessible_facts facts;
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, (DWORD)OBJID_CLIENT, accessible_interface, (void**)&object)))
        return facts;
    facts.found = true;
    VARIANT self = {};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (object->lpVtbl->get_accName(object, self, &text) == S_OK && text)
        facts.name = text;
    SysFreeString(text);
    text = nullptr;
    if (object->lpVtbl->get_accValue(object, self, &text) == S_OK && text)
        facts.value = text;
    SysFreeString(text);
    VARIANT role = {};
    if (object->lpVtbl->get_accRole(object, self, &role) == S_OK && role.vt == VT_I4)
        facts.role = role.lVal;
    object->lpVtbl->Release(object);
    return facts;
}

// Runs the calling thread's messages (out-of-context WinEvents arrive
// through them) until cond holds or timeout_ms has passed.
bool pump_until(const std::function<bool()>& cond, DWORD timeout_ms = 30000)
{
    double end = now_ms() + timeout_ms;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (cond())
            return true;
        if (now_ms() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// The live-region announcements of one control, each with the control's text
// when it arrived. A hook on every process: Wine delivers nothing to one
// filtered by process.
struct announcement {
    std::wstring text;
};

class live_region_listener {
public:
    explicit live_region_listener(HWND control)
    {
        control_ = control;
        listening_ = this;
        hook_ = SetWinEventHook(EVENT_OBJECT_LIVEREGIONCHANGED, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr, on_event, 0,
                                0, WINEVENT_OUTOFCONTEXT);
    }
    ~live_region_listener()
    {
        if (hook_)
            UnhookWinEvent(hook_);
        listening_ = nullptr;
    }
    bool hooked() const { return hook_ != nullptr; }
    const std::vector<announcement>& heard() const { return heard_; }
    bool heard_text(const std::wstring& text) const
    {
        return std::any_of(heard_.begin(), heard_.end(), [&](const announcement& a) { return a.text == text; });
    }

private:
    static void CALLBACK on_event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
    {
        live_region_listener* self = listening_;
        if (!self || event != EVENT_OBJECT_LIVEREGIONCHANGED || window != self->control_ ||
            object != OBJID_CLIENT || child != CHILDID_SELF)
            return;
        self->heard_.push_back({ui_driver::text(window)});
    }

    static live_region_listener* listening_;
    HWND control_ = nullptr;
    HWINEVENTHOOK hook_ = nullptr;
    std::vector<announcement> heard_;
};

live_region_listener* live_region_listener::listening_ = nullptr;

}  // namespace

// Each control has a name a screen reader reads: the bar and the pane their
// own, the buttons and labels their texts. The bar's value is readable at
// any time.
TEST(WindowAccess, ControlsHaveNamesAndTheBarItsValue)
{
    com_scope com;
    release r;
    r.setup_script("print @stage Building the game\nprint @progress 40\nwait-file go\nprint @need-iso\nexit 0\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Building the game"));
    ASSERT_TRUE(wait_until([&] { return ui.progress_pos() == 40; }));

    struct { HWND control; std::wstring name; } cases[] = {
        {ui.progress, L"Build progress"},
        {ui.output, L"Setup output"},
        {ui.status, L"Building the game"},
        {ui.choose, L"Choose disc image..."},
        {ui.open_logs, L"Open logs folder"},
        {ui.close, L"Cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.name));
        accessible_facts facts = read_accessible(c.control);
        ASSERT_TRUE(facts.found);
        EXPECT_EQ(facts.name, c.name);
    }
    // The rest is the standard object's: the pane is still a text field
    // (Wine gives the bar and the buttons the role "client" only).
    EXPECT_EQ(read_accessible(ui.output).role, ROLE_SYSTEM_TEXT);
    EXPECT_EQ(read_accessible(ui.progress).value, L"40%");
    // The visible texts stay as they were.
    EXPECT_EQ(ui.text(ui.progress), L"");
    EXPECT_EQ(ui.text(ui.output).find(L"stage Building the game"), 0u);

    r.write(L"go", "");
    ASSERT_TRUE(ui.wait_text(ui.status, waiting));
    EXPECT_EQ(read_accessible(ui.progress).value, L"40%");
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}

// A screen reader that still holds the bar's object once the window has
// gone (the game runs; the launcher's window thread waits for it) gets the
// platform's "disconnected" error at once: the call neither waits for the
// game nor gets the bar's last value.
TEST(WindowAccess, AnObjectHeldPastTheWindowAnswersDisconnected)
{
    release r;
    r.setup_script("print @progress 40\nprint @stage Building the game\nwait-file go\ninstall-game\nprint @done\n"
                   "exit 0\n");
    r.game_scenario("wait-file quit\nline STOP: window closed\nexit 0\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Building the game"));
    ASSERT_TRUE(wait_until([&] { return ui.progress_pos() == 40; }));

    // The screen reader's side, free-threaded, so that its call can be
    // waited for with a limit from here.
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr), gone = CreateEventW(nullptr, TRUE, FALSE, nullptr),
           answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HRESULT before = E_FAIL, after = E_FAIL;
    std::wstring value_before, value_after;
    std::thread reader([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        IAccessible* object = nullptr;
        if (SUCCEEDED(AccessibleObjectFromWindow(ui.progress, (DWORD)OBJID_CLIENT, accessible_interface,
                                                 (void**)&object))) {
            VARIANT self = {};
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            BSTR text = nullptr;
            before = object->lpVtbl->get_accValue(object, self, &text);
            value_before = text ? text : L"";
            SysFreeString(text);
            SetEvent(held);
            WaitForSingleObject(gone, INFINITE);
            text = nullptr;
            after = object->lpVtbl->get_accValue(object, self, &text);
            value_after = text ? text : L"";
            SysFreeString(text);
            SetEvent(answered);
            object->lpVtbl->Release(object);
        }
        SetEvent(held);
        SetEvent(answered);
        CoUninitialize();
    });
    EXPECT_EQ(WaitForSingleObject(held, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(before, S_OK);
    EXPECT_EQ(value_before, L"40%");

    r.write(L"go", "");
    EXPECT_TRUE(ui.wait_gone());
    EXPECT_TRUE(wait_until([&] { return r.exists(L"bin\\lvboot.record"); }));
    SetEvent(gone);
    EXPECT_EQ(WaitForSingleObject(answered, 10000), WAIT_OBJECT_0) << "the call waited on the launcher";
    r.write(L"bin\\quit", "");   // lets a call that waited come back too
    EXPECT_EQ(l.wait(), exit_ok);
    reader.join();
    // The error is COM's: RPC_E_DISCONNECTED on Windows; Wine, whose
    // apartment is gone with it, says RPC_S_UNKNOWN_IF.
    EXPECT_TRUE(after == RPC_E_DISCONNECTED || after == CO_E_OBJNOTCONNECTED ||
                after == HRESULT_FROM_WIN32(RPC_S_UNKNOWN_IF))
        << std::hex << after;
    EXPECT_EQ(value_after, L"");
    for (HANDLE event : {held, gone, answered})
        CloseHandle(event);
}

// Every new stage, the wait for the disc image and the run's end are
// announced once each, and the lines between them (progress, output) not.
TEST(WindowAccess, StatusChangesAreAnnouncedNotProgress)
{
    release r;
    std::string progress;
    for (int p = 1; p <= 60; ++p)
        progress += "print @progress " + std::to_string(p) + "\nprint a line of output\n";
    r.setup_script("print @stage Checking the disc image\n" + progress + "wait-file one.go\n" +
                   "print @stage Extracting the game data\n" + progress + "wait-file two.go\n" + progress +
                   "print @need-iso\nexit 0\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    live_region_listener listener(ui.status);
    ASSERT_TRUE(listener.hooked());

    ASSERT_TRUE(pump_until([&] { return listener.heard_text(L"Checking the disc image"); }));
    r.write(L"one.go", "");
    ASSERT_TRUE(pump_until([&] { return listener.heard_text(L"Extracting the game data"); }));
    r.write(L"two.go", "");
    ASSERT_TRUE(pump_until([&] { return listener.heard_text(waiting); }));
    pump_until([] { return false; }, 1500);   // nothing more comes

    std::vector<std::wstring> texts;
    for (const announcement& a : listener.heard())
        texts.push_back(a.text);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Checking the disc image", L"Extracting the game data", waiting}));
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}

// 3,000 stage lines in a row: about two announcements a second, and the
// last stage is announced after the flood.
TEST(WindowAccess, StageFloodIsAnnouncedAtAPaceAndItsLastStage)
{
    release r;
    std::string flood;
    for (int i = 1; i <= 3000; ++i)
        flood += "print @stage Translating module " + std::to_string(i) + " of 3000\nprint @progress " +
                 std::to_string(i / 30) + "\n";
    r.setup_script("wait-file flood.go\n" + flood + "print @stage Compiling the engine\nwait-file end.go\nexit 1\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    live_region_listener listener(ui.status);
    ASSERT_TRUE(listener.hooked());

    double start_ms = now_ms();
    r.write(L"flood.go", "");
    ASSERT_TRUE(ui.wait_text(ui.status, L"Compiling the engine", 120000));
    ASSERT_TRUE(pump_until([&] { return listener.heard_text(L"Compiling the engine"); }, 5000))
        << "the flood's last stage was not announced";
    double span_s = (now_ms() - start_ms) / 1000.0;   // the flood and its last announcement, at most
    pump_until([] { return false; }, 1500);

    const std::vector<announcement>& heard = listener.heard();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().text, L"Compiling the engine");
    RecordProperty("announcements", (int)heard.size());
    RecordProperty("span_ms", std::to_string(span_s * 1000));
    // At most two a second, the first at once.
    EXPECT_LE((double)heard.size(), 2.0 * span_s + 1.0) << heard.size() << " announcements in " << span_s << " s";

    // The run's end too, however soon after the flood.
    const std::wstring stopped = L"Stopped. See the message, then choose a disc image to try again.";
    r.write(L"end.go", "");
    box failure = answer_box(l.id, caption, IDOK);
    EXPECT_TRUE(failure.found);
    EXPECT_TRUE(pump_until([&] { return listener.heard_text(stopped); }, 5000));
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}

namespace {

HWND focus_of(const ui_driver& ui)
{
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    DWORD thread = GetWindowThreadProcessId(ui.window, nullptr);
    return GetGUIThreadInfo(thread, &gui) ? gui.hwndFocus : nullptr;
}

// Types a key, with Ctrl and Shift held when asked, as the keyboard does:
// into the foreground window's focused control.
void type_key(WORD key, bool ctrl = false, bool shift = false)
{
    std::vector<INPUT> keys;
    auto add = [&](WORD vk, bool up) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.wScan = (WORD)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        keys.push_back(in);
    };
    if (ctrl)
        add(VK_CONTROL, false);
    if (shift)
        add(VK_SHIFT, false);
    add(key, false);
    add(key, true);
    if (shift)
        add(VK_SHIFT, true);
    if (ctrl)
        add(VK_CONTROL, true);
    SendInput((UINT)keys.size(), keys.data(), sizeof(INPUT));
}

// The pane's selection, as EM_GETSEL gives it.
std::pair<DWORD, DWORD> selection(HWND pane)
{
    DWORD from = 0, to = 0;
    SendMessageW(pane, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
    return {from, to};
}

std::wstring clipboard_text()
{
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* p = (const wchar_t*)GlobalLock(data)) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

}  // namespace

// The keyboard alone: the focus starts on the first enabled button, Tab and
// Shift+Tab go round the buttons and the output pane, the pane's text can be
// walked, selected and copied, Esc in the pane is Cancel, and the focus comes
// back where it was after the box; a button disabled meanwhile passes it on.
TEST(WindowAccess, KeyboardReachesAndLeavesTheOutput)
{
    release r;
    r.write(L"disc.iso", "the player's disc image");
    std::string lines;
    for (int i = 1; i <= 80; ++i)
        lines += "print output line " + std::to_string(i) + "\n";
    r.setup_script("print @stage Building the game\n" + lines + "print @error the disc cannot be read\n" +
                   "wait-file go\nif-no-iso print @need-iso\nif-no-iso exit 0\nwait-file again.go\nexit 0\n");
    launch l = r.start(L"");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(ui.wait_text(ui.status, L"Building the game"));
    ASSERT_TRUE(wait_until([&] { return ui.text(ui.output).find(L"error the disc cannot be read") != std::wstring::npos; }));
    SetForegroundWindow(ui.window);
    ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == ui.window; }, 5000));

    // Choose is off during the run: the first enabled button has the focus.
    ASSERT_TRUE(wait_until([&] { return focus_of(ui) == ui.open_logs; }, 5000)) << focus_of(ui);
    EXPECT_TRUE(GetWindowLongW(ui.output, GWL_STYLE) & WS_TABSTOP);
    struct { bool shift; HWND expected; const char* what; } tabs[] = {
        {false, ui.close, "Tab to Cancel"},
        {false, ui.output, "Tab past the label and the bar into the pane"},
        {false, ui.open_logs, "Tab out of the pane, round to the first enabled button"},
        {true, ui.output, "Shift+Tab back into the pane"},
        {true, ui.close, "Shift+Tab out of the pane"},
        {false, ui.output, "and into it again"},
    };
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.what);
        type_key(VK_TAB, false, t.shift);
        ASSERT_TRUE(wait_until([&] { return focus_of(ui) == t.expected; }, 5000)) << focus_of(ui);
    }

    // Tabbing in selects nothing: the caret stays where the output left it.
    EXPECT_EQ(selection(ui.output).first, selection(ui.output).second);

    // Walking, selecting and copying the pane's text.
    DWORD length = (DWORD)SendMessageW(ui.output, WM_GETTEXTLENGTH, 0, 0);
    ASSERT_GT(length, 0u);
    type_key(VK_HOME, true);
    EXPECT_TRUE(wait_until([&] { return selection(ui.output) == std::make_pair(0ul, 0ul); }, 5000));
    type_key(VK_NEXT);
    EXPECT_TRUE(wait_until([&] { return selection(ui.output).first > 0; }, 5000));
    DWORD after_page = selection(ui.output).first;
    type_key(VK_DOWN);
    EXPECT_TRUE(wait_until([&] { return selection(ui.output).first > after_page; }, 5000));
    type_key(VK_PRIOR);
    EXPECT_TRUE(wait_until([&] { return selection(ui.output).first < after_page; }, 5000));
    type_key(VK_END, true);
    EXPECT_TRUE(wait_until([&] { return selection(ui.output) == std::make_pair(length, length); }, 5000));
    type_key('A', true);
    ASSERT_TRUE(wait_until([&] { return selection(ui.output) == std::make_pair(0ul, length); }, 5000))
        << selection(ui.output).first << ".." << selection(ui.output).second << " of " << length;
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    type_key('C', true);
    EXPECT_TRUE(wait_until([&] { return clipboard_text() == ui.text(ui.output); }, 5000));
    EXPECT_NE(clipboard_text().find(L"error the disc cannot be read"), std::wstring::npos);

    // Esc in the pane is Cancel: the question, and after No the focus is
    // back in the pane.
    type_key(VK_ESCAPE);
    box question = answer_box(l.id, caption, IDNO);
    ASSERT_TRUE(question.found);
    EXPECT_EQ(question.text, L"Stop the build? It will start again from the beginning next time.");
    EXPECT_TRUE(wait_until([&] { return focus_of(ui) == ui.output; }, 5000)) << focus_of(ui);

    // The run ends: Choose is on. Enter on it opens the dialog; the choice
    // starts a run, which turns Choose off, so the focus goes on to the first
    // enabled button.
    r.write(L"go", "");
    ASSERT_TRUE(ui.wait_text(ui.status, waiting));
    SetForegroundWindow(ui.window);
    type_key(VK_TAB);
    ASSERT_TRUE(wait_until([&] { return focus_of(ui) == ui.choose; }, 5000)) << focus_of(ui);
    type_key(VK_RETURN);
    ASSERT_TRUE(ui.answer_file_dialog(r.path(L"disc.iso")));
    ASSERT_TRUE(wait_until([&] { return !ui.enabled(ui.choose) && ui.text(ui.close) == L"Cancel"; }));
    EXPECT_TRUE(wait_until([&] { return focus_of(ui) == ui.open_logs; }, 5000)) << focus_of(ui);

    r.write(L"again.go", "");
    box failure = answer_box(l.id, caption, IDOK);
    EXPECT_TRUE(failure.found);
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}
