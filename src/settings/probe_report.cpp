/*
 * Takes one copy of the shared report and accepts it only after its marks, outcome, device count
 * and listed devices pass.
 */
#include "settings/probe_report.h"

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
    // This must precede the loop below, which uses the count to index devices.
    if (out->device_count > max_probed_devices || (out->outcome != probe_walked && out->device_count != 0))
        return 0;
    for (uint32_t i = 0; i < out->device_count; ++i) {
        const probed_device& d = out->devices[i];
        // log_devices prints the name with %ls, which reads up to a terminator.
        if (!name_is_terminated(d.name) || (d.has_compute != 0 && d.has_compute != 1))
            return 0;
    }
    return 1;
}
