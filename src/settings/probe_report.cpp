#include "settings/probe_report.h"
#include "core/text.h"

const wchar_t probe_failed_reason[] = L"the Vulkan check failed";

static int name_is_terminated(const wchar_t* name)
{
    for (size_t i = 0; i < probed_name_chars; ++i)
        if (name[i] == L'\0')
            return 1;
    return 0;
}

int read_probe_report(const volatile probe_report* shared, probe_report* out)
{
    // One copy first: every check below looks at the same bytes that are used.
    const volatile unsigned char* from = (const volatile unsigned char*)shared;
    unsigned char* to = (unsigned char*)out;
    for (size_t i = 0; i < sizeof *out; ++i)
        to[i] = from[i];

    if (out->magic != probe_report_magic || out->complete != probe_report_complete)
        return 0;
    if (out->outcome < probe_no_loader || out->outcome > probe_walked)
        return 0;
    if (out->device_count > max_probed_devices || (out->outcome != probe_walked && out->device_count != 0))
        return 0;
    for (uint32_t i = 0; i < out->device_count; ++i) {
        const probed_device& d = out->devices[i];
        if (!name_is_terminated(d.name) || (d.has_compute != 0 && d.has_compute != 1))
            return 0;
    }
    return 1;
}

int probe_choice(const probe_report* report, wchar_t* reason)
{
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
    default:
        break;
    }
    device_facts facts[max_probed_devices];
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
