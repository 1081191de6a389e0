// The stop-line scan over the tail of a play log, and where that tail starts.
// Input: the tail's bytes; its last eight bytes are also taken as a log size.
#include "fuzz_support.h"
#include "game/stop_scan.h"
#include <string.h>
#include <memory>

namespace {
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The scan as its rule reads: each line's first bytes count; the last "STOP: "
// or "==== STOP: " line gives the reason, the last "==== CRASH" line the crash.
void expected_lines(const std::string& tail, std::string* reason, std::string* crash)
{
    std::string text = tail.substr(0, tail.find('\0'));
    size_t at = 0;
    while (at < text.size()) {
        size_t lf = text.find('\n', at);
        std::string line = text.substr(at, lf == std::string::npos ? std::string::npos : lf - at);
        line = line.substr(0, stop_line_bytes);
        if (line.compare(0, 6, "STOP: ") == 0)
            *reason = line.substr(6);
        if (line.compare(0, 11, "==== STOP: ") == 0)
            *reason = line.substr(11);
        if (line.compare(0, 10, "==== CRASH") == 0)
            *crash = line;
        if (lf == std::string::npos)
            break;
        at = lf + 1;
    }
    *reason = trimmed(*reason);
    *crash = trimmed(*crash);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > play_log_tail_bytes)
        return 0;   // no more is ever read
    std::string tail((const char*)data, size);
    std::unique_ptr<char[]> bytes(new char[size + 1]);   // as read: the bytes and a zero
    memcpy(bytes.get(), data, size);
    bytes[size] = '\0';

    std::unique_ptr<stop_lines> out(new stop_lines);
    memset(out.get(), 0x5A, sizeof *out);
    scan_stop_lines(bytes.get(), out.get());
    FUZZ_CHECK(memchr(out->reason, 0, sizeof out->reason) != nullptr);
    FUZZ_CHECK(memchr(out->crash, 0, sizeof out->crash) != nullptr);
    // Zeroed past the text, so that nothing of an earlier line shows through.
    for (size_t i = strlen(out->reason); i < sizeof out->reason; ++i)
        FUZZ_CHECK(out->reason[i] == '\0');
    for (size_t i = strlen(out->crash); i < sizeof out->crash; ++i)
        FUZZ_CHECK(out->crash[i] == '\0');

    std::string reason, crash;
    expected_lines(tail, &reason, &crash);
    FUZZ_CHECK(out->reason == reason);
    FUZZ_CHECK(out->crash == crash);

    if (size >= 8) {
        long long log_size;
        memcpy(&log_size, data + size - 8, 8);
        long long start = play_log_tail_start(log_size);
        FUZZ_CHECK(start >= 0);
        if (log_size <= play_log_tail_bytes) {
            FUZZ_CHECK(start == 0);
        } else {
            FUZZ_CHECK(start <= log_size);
            FUZZ_CHECK(log_size - start == play_log_tail_bytes);
        }
    }
    return 0;
}
