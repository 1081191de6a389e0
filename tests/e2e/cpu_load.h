// Every core kept busy, as a build's compilers keep a player's PC: two busy
// loops a core, each a process of the interpreter stand-in
// ("python.exe --spin <ms>") that ends by itself after bound_ms at the
// latest. The load ends with this object: each loop is ended by its own
// process, never by name.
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

private:
    std::vector<PROCESS_INFORMATION> loops_;
};

}  // namespace e2e
