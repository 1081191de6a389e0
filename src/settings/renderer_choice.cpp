/*
 * Reduces a probe report to a yes or no and a reason text. Outcomes that ended before any device
 * was listed give their reason directly; otherwise the devices are copied into plain facts,
 * ranked, and the winner's index leads back to its name.
 */
#include "settings/renderer_choice.h"
#include "core/text.h"

const wchar_t probe_failed_reason[] = L"the Vulkan check failed";

int device_rank(int type)
{
    switch (type) {
    case 2: return 3;   // VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU
    case 1: return 2;   // VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU
    case 4: return 0;   // VK_PHYSICAL_DEVICE_TYPE_CPU
    default: return 1;  // virtual, other, and types we do not know
    }
}

int choose_device(const device_facts* devices, size_t count)
{
    // Starting at 0 with a strict comparison shuts out rank 0 and keeps the first of equals:
    // suitable devices of types 1, 2, 2 rank 2, 3, 3, and index 1 wins.
    int chosen = -1, best_rank = 0;
    for (size_t i = 0; i < count; ++i) {
        const device_facts& d = devices[i];
        int rank = device_rank(d.type);
        if (rank > best_rank && d.api_version >= (uint32_t)min_device_api_version && d.has_compute) {
            chosen = (int)i;
            best_rank = rank;
        }
    }
    return chosen;
}

int choose_renderer(const probe_report* report, wchar_t* reason)
{
    if (!report) {
        copy_text(reason, reason_chars, probe_failed_reason);
        return 0;
    }
    switch (report->outcome) {
    case probe_no_loader:
        copy_text(reason, reason_chars, L"no Vulkan loader");
        return 0;
    case probe_broken_loader:
        copy_text(reason, reason_chars, L"broken Vulkan loader");
        return 0;
    case probe_no_driver:
        copy_text(reason, reason_chars, L"no Vulkan driver");
        return 0;
    // An outcome not named above is judged by its devices; with none listed, choose_device returns
    // -1.
    default:
        break;
    }
    device_facts facts[max_probed_devices];
    // Capped so that neither array is read or written past its end.
    uint32_t count = report->device_count < (uint32_t)max_probed_devices ? report->device_count
                                                                   : (uint32_t)max_probed_devices;
    for (uint32_t i = 0; i < count; ++i)
        facts[i] = {report->devices[i].type, report->devices[i].api_version, report->devices[i].has_compute};
    int chosen = choose_device(facts, count);
    if (chosen < 0) {
        copy_text(reason, reason_chars, L"no suitable Vulkan GPU");
        return 0;
    }
    copy_text(reason, reason_chars, report->devices[chosen].name);   // 255 units at most: it fits
    return 1;
}
