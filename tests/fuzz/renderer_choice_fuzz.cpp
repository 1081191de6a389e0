// The renderer's device choice from any numbers a driver reports: the chosen
// device qualifies and no earlier or better one does; none when none does.
// Input: nine bytes a device: type (4), API version (4), a compute flag.
#include "fuzz_support.h"
#include "settings/renderer_choice.h"
#include <string.h>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t count = std::min<size_t>(size / 9, max_probed_devices);
    std::unique_ptr<device_facts[]> devices(new device_facts[count > 0 ? count : 1]);
    for (size_t i = 0; i < count; ++i) {
        memcpy(&devices[i].type, data + 9 * i, 4);
        memcpy(&devices[i].api_version, data + 9 * i + 4, 4);
        devices[i].has_compute = data[9 * i + 8] & 1;
    }
    // Discrete first, then integrated, then virtual and any other kind; a CPU never.
    auto rank = [](int type) { return type == 2 ? 3 : type == 1 ? 2 : type == 4 ? 0 : 1; };
    auto qualifies = [&](size_t i) {
        return devices[i].has_compute && devices[i].api_version >= 0x401000u && rank(devices[i].type) > 0;
    };
    for (size_t i = 0; i < count; ++i)
        FUZZ_CHECK(device_rank(devices[i].type) == rank(devices[i].type));

    int chosen = choose_device(devices.get(), count);
    bool any = false;
    for (size_t i = 0; i < count; ++i)
        any = any || qualifies(i);
    FUZZ_CHECK((chosen >= 0) == any);
    if (chosen < 0)
        return 0;
    FUZZ_CHECK((size_t)chosen < count && qualifies((size_t)chosen));
    for (size_t i = 0; i < count; ++i) {
        if (!qualifies(i))
            continue;
        FUZZ_CHECK(rank(devices[i].type) <= rank(devices[chosen].type));
        if (i < (size_t)chosen)
            FUZZ_CHECK(rank(devices[i].type) < rank(devices[chosen].type));
    }
    return 0;
}
