// Every core kept busy, as a build's compilers keep a player's PC: two busy
// loops a core, each a process of the interpreter stand-in
// ("python.exe --spin <event>") that spins until it is ended. The load lasts
// as long as this object: the loops are in a kill-on-close job of their own
// (so a test program that dies takes them along), and each is ended by its
// own process, never by name. A loop that cannot start, ends early or is not
// seen spinning within 30 s fails the test, and so does one that no longer
// spins when the load ends: a busy-PC test on an idle machine would prove
// nothing.
#pragma once
#include <windows.h>
#include <vector>

namespace e2e {

class cpu_load {
public:
    cpu_load();
    ~cpu_load();
    cpu_load(const cpu_load&) = delete;
    cpu_load& operator=(const cpu_load&) = delete;

    size_t loops() const { return loops_.size(); }
    // Whether every loop started and was seen spinning.
    bool running() const { return running_; }

private:
    HANDLE job_ = nullptr;
    std::vector<PROCESS_INFORMATION> loops_;
    bool running_ = false;
};

}  // namespace e2e
