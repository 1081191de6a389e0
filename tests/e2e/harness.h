// End-to-end harness: each test gets a fresh release folder holding the real
// Lornvale.exe and the stand-ins, runs the launcher in it and reads what it
// left behind.
#pragma once
#include "core/exit_status.h"   // the launcher's statuses, by name
#include <windows.h>
#include <string>
#include <vector>

namespace e2e {

std::string utf8(const std::wstring& w);
std::wstring wide(const std::string& s);

// The folder that holds the built programs (this test program's own folder).
std::wstring build_folder();

struct launch {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    DWORD id = 0;
    // Lets a launcher started with CREATE_SUSPENDED run.
    void resume() const;
    // Waits for the launcher to end and returns its exit status; ends it and
    // fails the test when it takes longer than timeout_ms.
    DWORD wait(DWORD timeout_ms = 60000);
    ~launch();
};

// An empty file ending in "disc.iso" whose full path has length characters,
// beneath the build folder's e2e-long (folders of 200 characters), never in
// a release folder: the shell's deletion of those cannot take long paths.
// Deleted with its folders when it goes. One at a time.
class long_image {
public:
    explicit long_image(size_t length);
    ~long_image();
    long_image(const long_image&) = delete;
    long_image& operator=(const long_image&) = delete;
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

// Starts the program exe with args, env, cwd and creation flags as
// release::start takes them.
launch start_program(const std::wstring& exe, const std::wstring& args, const std::vector<std::wstring>& env,
                     const std::wstring& cwd, DWORD flags = 0);

class release {
public:
    // A fresh folder named after the running test (plus suffix), with
    // Lornvale.exe, engine\version.txt "0.1\r\n", the interpreter stand-in
    // (engine\python\python.exe, with the game stand-in as game.exe beside
    // it) and an empty setup script.
    explicit release(const std::wstring& suffix = L"");
    // The same, made in the folder at (a drive's root, say) after emptying it.
    struct at_folder { std::wstring folder; };
    explicit release(const at_folder& at);

    const std::wstring& dir() const { return dir_; }
    std::wstring path(const std::wstring& relative) const { return dir_ + L"\\" + relative; }

    void write(const std::wstring& relative, const std::string& bytes) const;   // creates folders
    std::string read(const std::wstring& relative) const;                       // "" when missing
    bool exists(const std::wstring& relative) const;
    void remove(const std::wstring& relative) const;

    void setup_script(const std::string& scenario) const;   // engine\src\tools\release\setup.py
    void game_scenario(const std::string& scenario) const;  // bin\lvboot.scenario
    void install_build() const;                             // bin\lvboot.exe and a current stamp

    // Starts the launcher with "NAME=value" entries added to (or replacing
    // those of) this test program's own environment, in the folder cwd (the
    // build folder when empty), with CreateProcessW's creation flags added.
    launch start(const std::wstring& args, const std::vector<std::wstring>& env = {},
                 const std::wstring& cwd = L"", DWORD flags = 0) const;
    DWORD run(const std::wstring& args, DWORD timeout_ms = 60000, const std::wstring& cwd = L"") const;
    // Starts the launcher of this release through another path to its
    // folder (another drive letter, say), given as folder.
    launch start_through(const std::wstring& folder, const std::wstring& args) const;

    // logs\launcher.log, one entry a line: timestamped lines lose their
    // "hh:mm:ss " (checked), raw lines keep their two spaces.
    std::vector<std::string> log() const;

    // Calls of the interpreter stand-in, each as its record lines.
    std::vector<std::vector<std::string>> python_calls() const;
    // The game stand-in's record of its one start (empty when never started).
    std::vector<std::string> game_record() const;

    // Puts a Vulkan loader stand-in into folder (relative) as vulkan-1.dll:
    // the one that plays the description (vulkan-standin.txt beside it, see
    // vulkan_standin.cpp), or the broken one without vkGetInstanceProcAddr.
    void vulkan_loader(const std::string& description, const std::wstring& folder = L"bin") const;
    void broken_vulkan_loader() const;
    // The loader stand-in that imports lvhelper.dll, with lvhelper.dll beside it in bin.
    void helped_vulkan_loader(const std::string& description) const;
    // A DLL that records its loading into vulkan-standin.record beside it
    // (the broken loader stand-in), copied to relative.
    void plant_dll(const std::wstring& relative) const;
    // What the loader stand-in in folder was asked, one call a line.
    std::vector<std::string> vulkan_record(const std::wstring& folder = L"bin") const;

private:
    void fill() const;
    std::wstring dir_;
};

// Value of "key=" in a record (first match), or "<none>".
std::string record_value(const std::vector<std::string>& record, const std::string& key);
// Value of an environment variable in a record, or "<unset>".
std::string record_env(const std::vector<std::string>& record, const std::string& name);

bool contains(const std::vector<std::string>& lines, const std::string& line);

// The text's lines, cut at each LF (which belongs to no line).
std::vector<std::string> split_lines(const std::string& all);

// A message box with the given caption that belongs to process pid: waits up
// to timeout_ms for it, returns its text and presses the button.
struct box { bool found = false; std::wstring text; };
box answer_box(DWORD pid, const wchar_t* caption, int button, DWORD timeout_ms = 30000);
// True when such a box appears within timeout_ms.
bool box_shown(DWORD pid, const wchar_t* caption, DWORD timeout_ms);
// The message boxes of process pid that are visible now, whatever their caption.
std::vector<HWND> visible_boxes(DWORD pid);

// A kernel object's DACL as GetSecurityInfo reads it back: whether it is
// present and protected, how many entries it has, and the first one.
struct object_dacl {
    bool read = false;
    bool present = false;
    bool is_protected = false;
    DWORD aces = 0;
    BYTE first_type = 0;
    ACCESS_MASK first_mask = 0;
    bool first_is_user = false;   // the user of this process's token
};
object_dacl read_object_dacl(HANDLE object);
// Expects seen to be open to the current user alone: present, protected, one
// entry that allows that user all_access (or GENERIC_ALL).
void expect_open_to_user_alone(const object_dacl& seen, DWORD all_access);

}  // namespace e2e
