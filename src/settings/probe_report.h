// What the Vulkan probe, run in a process of its own, hands back to the
// launcher through a shared section, and how the launcher reads it. The
// child only reports facts; the launcher checks every field and makes the
// choice itself, so a damaged answer can never name a device that was not
// listed or overrun a buffer.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
    max_probed_devices = 16,          // devices looked at; later ones are ignored
    max_queue_families = 32,          // queue-family records read per device
    probed_name_chars = 256,          // a device name as UTF-16, with its terminator
    probe_report_magic = 0x4C56504Bu, // "LVPK": the section holds a report of this layout
    probe_report_complete = 0x444F4E45u,   // "DONE": written last by the child
};

// How far the probe got.
enum probe_outcome : uint32_t {
    probe_no_loader = 1,       // neither loader library could be loaded
    probe_broken_loader = 2,   // the library has no vkGetInstanceProcAddr
    probe_no_driver = 3,       // no vkCreateInstance, or it failed
    probe_walked = 4,          // an instance existed; the devices below were listed
};

struct probed_device {
    wchar_t name[probed_name_chars];
    int32_t type;            // VkPhysicalDeviceType
    uint32_t api_version;
    int32_t has_compute;     // 0 or 1
};

// The layout of the shared section. The child fills it in this order and
// sets complete last.
struct probe_report {
    uint32_t magic;
    uint32_t outcome;
    uint32_t device_count;   // at most max_probed_devices; 0 unless walked
    probed_device devices[max_probed_devices];
    uint32_t complete;
};

// Copies the section into out and checks it. Returns 1 when it is a whole,
// consistent report: magic and completion mark present, a known outcome,
// a device count in range (zero unless the devices were walked), every name
// terminated within its array and every compute flag 0 or 1. On 0, out holds
// nothing that may be used.
int read_probe_report(const volatile probe_report* shared, probe_report* out);
