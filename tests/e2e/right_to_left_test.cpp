// Right-to-left texts end to end: the real Lornvale.exe in Arabic under
// Wine, its boxes, status line and title read back and put through the
// Unicode bidirectional algorithm (Debian python3-pyfribidi, run from here as
// the Unix program it is: Wine starts those too). A value keeps its order
// when the text's visual order holds the value's own, as on a left-to-right
// line of its own.
#include "e2e/bidi_visual.h"
#include "e2e/harness.h"
#include "e2e/ui_driver.h"
#include <gtest/gtest.h>

using namespace e2e;

namespace {

const wchar_t caption[] = L"Lornvale Dizido";
const std::wstring script_english = L"Cannot read D:\\images\\game.iso: file is damaged.";

}  // namespace

// A release folder whose name holds Arabic letters: the box that refuses it
// shows its path whole, in order.
TEST(RightToLeftText, ABoxKeepsAPathWithArabicLettersInOrder)
{
    release r(L"-\u0644\u0639\u0628\u0629 x");
    launch l = r.start(L"--language ar");
    box b = answer_box(l.id, caption, IDOK);
    ASSERT_TRUE(b.found);
    EXPECT_NE(b.text.find(L"\u0627\u0646\u0642\u0644"), std::wstring::npos) << utf8(b.text);   // in Arabic
    EXPECT_TRUE(keeps_order(b.text, r.dir()));
    EXPECT_EQ(l.wait(), exit_folder_unusable);
}

// The setup script's English in the status line and in the failure box, the
// folder in the box, and the title (drawn by Windows, also in the taskbar)
// the same in either direction, each value in order.
TEST(RightToLeftText, TheScriptsEnglishStatusAndTitleKeepTheirOrder)
{
    release r;
    r.setup_script("print @stage " + utf8(L"Checking D:\\\\images\\\\game.iso...") + "\nwait-file go\nprint @error " +
                   "Cannot read D:\\\\images\\\\game.iso: file is damaged.\nexit 3\n");
    launch l = r.start(L"--language ar");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(wait_until([&] { return ui_driver::text(ui.status).find(L"Checking") != std::wstring::npos; }));
    EXPECT_TRUE(keeps_order(ui_driver::text(ui.status), L"Checking D:\\images\\game.iso..."));

    std::wstring title = ui_driver::text(ui.window);
    EXPECT_TRUE(keeps_order(title, L"Lornvale Dizido 0.1"));
    EXPECT_EQ(visual(title, false), visual(title, true)) << utf8(title);

    r.write(L"go", "");
    box b = answer_box(l.id, caption, IDOK);
    ASSERT_TRUE(b.found);
    EXPECT_EQ(b.text.find(L"Cannot"), 1u) << utf8(b.text);   // first, in its embedding
    EXPECT_TRUE(keeps_order(b.text, script_english));
    EXPECT_TRUE(keeps_order(b.text, r.dir()));
    EXPECT_TRUE(keeps_order(b.text, L"logs\\launcher.log"));
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}

namespace {

// The open-file dialog: the one visible dialog-class window of the launcher.
HWND find_dialog(DWORD pid)
{
    std::vector<HWND> shown = visible_boxes(pid);
    return shown.empty() ? nullptr : shown.front();
}

}  // namespace

// The open-file dialog is owned by the window, so it is not mirrored with
// the process; on a left-to-right Windows (Wine here) it draws its title and
// the filter names left to right: each reads the same as in a right-to-left
// paragraph, its left-to-right runs in order.
TEST(RightToLeftText, TheOpenFileDialogsTitleAndFiltersReadRightToLeft)
{
    release r;
    r.setup_script("print @need-iso\nexit 0\n");
    launch l = r.start(L"--language ar");
    ui_driver ui(l.id);
    ASSERT_TRUE(ui.found());
    ASSERT_TRUE(wait_until([&] {
        for (const std::string& line : r.log())
            if (line.find("setup ended") != std::string::npos)
                return true;
        return false;
    }));
    ASSERT_TRUE(ui.sync());
    ui.click(ui.choose);
    HWND dialog = nullptr;
    ASSERT_TRUE(wait_until([&] { return (dialog = find_dialog(l.id)) != nullptr; }));
    EXPECT_EQ(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0) << "mirrored by the process's layout";

    std::wstring title = ui_driver::text(dialog);
    EXPECT_TRUE(keeps_order(title, L"Lornvale (NTSC-U, VSPH-00417)"));
    EXPECT_EQ(visual(title, false), visual(title, true)) << utf8(title);

    HWND types = GetDlgItem(dialog, 1136);   // the file types' combo
    std::vector<std::wstring> filters;
    LRESULT count = SendMessageW(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t item[256] = {};
        if (SendMessageW(types, CB_GETLBTEXTLEN, (WPARAM)i, 0) < 256)
            SendMessageW(types, CB_GETLBTEXT, (WPARAM)i, (LPARAM)item);
        filters.push_back(item);
    }
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_TRUE(keeps_order(filters[0], L"PS2 (*.iso)"));
    EXPECT_TRUE(keeps_order(filters[1], L"(*.*)"));
    for (const std::wstring& filter : filters)
        EXPECT_EQ(visual(filter, false), visual(filter, true)) << utf8(filter);

    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(wait_until([&] { return find_dialog(l.id) == nullptr; }));
    ui.click(ui.close);
    EXPECT_EQ(l.wait(), exit_failure);
}
