// Moving lv.ini.tmp into place, in process under Wine, while another
// program holds the file for a moment or for good.
#include "e2e/harness.h"
#include "settings/settings_move.h"
#include <gtest/gtest.h>
#include <vector>

using namespace e2e;

namespace {
// The errors the next moves fail with, in turn; once they are used up the
// real move runs.
std::vector<DWORD> refusals;
size_t moves;
BOOL WINAPI refusing_move(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (moves++ < refusals.size()) {
        SetLastError(refusals[moves - 1]);
        return FALSE;
    }
    return MoveFileExW(from, to, flags);
}

// The real move, while lv.ini.tmp is open elsewhere without delete sharing
// from the first try until held_ms later, as a virus scanner holds it.
DWORD held_ms;
std::vector<DWORD> move_errors;
DWORD WINAPI close_later(void* file)
{
    Sleep(held_ms);
    CloseHandle((HANDLE)file);
    return 0;
}

BOOL WINAPI move_while_held(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (moves++ == 0) {
        HANDLE file = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(CreateThread(nullptr, 0, close_later, file, 0, nullptr));
    }
    BOOL moved = MoveFileExW(from, to, flags);
    if (!moved)
        move_errors.push_back(GetLastError());
    return moved;
}

class SettingsMove : public ::testing::Test {
protected:
    void TearDown() override { move_settings_file = MoveFileExW; }

    int move(const release& r) { return move_settings_into_place(r.path(L"lv.ini.tmp").c_str(), r.path(L"lv.ini").c_str()); }
};

const std::string text = "renderer = gpu\r\n";
}  // namespace

// A move refused for a sharing violation or access denied is tried again
// until it goes through, for about 2 s; any other failure, and one that
// lasts, fail as a single move would, with its error.
TEST_F(SettingsMove, BlockedMovesAreTriedAgainForAWhile)
{
    const DWORD sharing = ERROR_SHARING_VIOLATION, denied = ERROR_ACCESS_DENIED;
    struct {
        const char* name;
        std::vector<DWORD> refusals;
        bool lv_ini_there;   // a player's lv.ini already in place
        int moved;
        size_t moves;
        DWORD error;
        DWORD least_ms;   // the pauses it must have waited (the clock ticks in steps of about 16 ms)
    } cases[] = {
        {"moved at once", {}, false, 1, 1, 0, 0},
        {"blocked twice", {sharing, sharing}, false, 1, 3, 0, 14},
        {"denied, blocked, denied", {denied, sharing, denied}, false, 1, 4, 0, 54},
        {"blocked for good", std::vector<DWORD>(20, sharing), false, 0, 10, sharing, 1984},
        {"denied for good", std::vector<DWORD>(20, denied), false, 0, 10, denied, 1984},
        {"another failure", {ERROR_WRITE_PROTECT}, false, 0, 1, ERROR_WRITE_PROTECT, 0},
        {"lv.ini appeared", {}, true, 0, 1, ERROR_ALREADY_EXISTS, 0},
    };
    for (const auto& c : cases) {
        release r(L"-" + wide(c.name));
        r.write(L"lv.ini.tmp", text);
        if (c.lv_ini_there)
            r.write(L"lv.ini", "mine\n");
        refusals = c.refusals;
        moves = 0;
        move_settings_file = refusing_move;
        DWORD started = GetTickCount();
        EXPECT_EQ(move(r), c.moved) << c.name;
        DWORD error = GetLastError(), took = GetTickCount() - started;
        EXPECT_EQ(moves, c.moves) << c.name;
        if (!c.moved) {
            EXPECT_EQ(error, c.error) << c.name;
        }
        EXPECT_GE(took, c.least_ms) << c.name;
        EXPECT_EQ(r.read(L"lv.ini"), c.moved ? text : c.lv_ini_there ? "mine\n" : "") << c.name;
        EXPECT_EQ(r.exists(L"lv.ini.tmp"), !c.moved) << c.name;
    }
}

// The real move while another handle holds the file without delete sharing
// for 300 ms: refused with a sharing violation, then done once it is let go.
TEST_F(SettingsMove, AFileHeldFor300msIsMovedOnceLetGo)
{
    release r;
    r.write(L"lv.ini.tmp", text);
    held_ms = 300;
    moves = 0;
    move_errors.clear();
    move_settings_file = move_while_held;
    ASSERT_EQ(move(r), 1);
    ASSERT_FALSE(move_errors.empty());
    EXPECT_EQ(move_errors, std::vector<DWORD>(move_errors.size(), (DWORD)ERROR_SHARING_VIOLATION));
    EXPECT_EQ(r.read(L"lv.ini"), text);
    EXPECT_FALSE(r.exists(L"lv.ini.tmp"));
}
