// Every core kept busy, as a build's compilers keep a player's PC: two busy
// loops a core, each a process of the interpreter stand-in
// ("python.exe --spin <ms>") that ends by itself after bound_ms at the
// latest. The load ends with this object: each loop is ended by its own
// process, never by name. A loop that cannot start, ends early or is not
// seen spinning within 30 s (its main thread's CPU time growing by
// a fifth of the wall time over about 400 ms) fails the test: a busy-PC test
// on an idle machine would prove nothing.
#pragma once
#include <windows.h>
#include <vector>

namespace e2e {

class cpu_load {
public:
    explicit cpu_load(DWORD bound_ms);
    ~cpu_load();
    cpu_load(const cpu_load&) = delete;
    cpu_load& operator=(const cpu_load&) = delete;

    size_t loops() const { return loops_.size(); }
    // Whether every loop started and was seen spinning.
    bool running() const { return running_; }

private:
    std::vector<PROCESS_INFORMATION> loops_;
    bool running_ = false;
};

}  // namespace e2e
