// The renderer the game gets in lv.ini, and why: which Vulkan device, if any,
// it should render on. Plain integers in, so that the rule builds and is
// tested without the Vulkan headers.
#pragma once
#include "settings/probe_report.h"
#include "settings/settings_text.h"
#include <stddef.h>
#include <stdint.h>

enum {
    min_device_api_version = 0x401000,   // Vulkan 1.1, compared as a whole
};

// What the probe learnt about one device.
struct device_facts {
    int type;                 // VkPhysicalDeviceType
    uint32_t api_version;     // VkPhysicalDeviceProperties::apiVersion
    int has_compute;          // some queue family has VK_QUEUE_COMPUTE_BIT
};

// Discrete 3, integrated 2, virtual, other and unknown types 1; a CPU
// device 0: it is never chosen.
int device_rank(int type);

// Index of the device to render on, or -1 when none qualifies. A device
// qualifies with Vulkan 1.1 or later, a compute queue and a non-zero rank;
// the highest rank wins, and of equal ranks the first listed.
int choose_device(const device_facts* devices, size_t count);

// The choice from the Vulkan probe's answer, checked (read_probe_report), or
// null when the probe crashed, hung or gave no usable answer: returns 1 for
// "gpu" with the chosen device's name as the reason, else 0 for "software"
// with the reason why (reason holds reason_chars).
int choose_renderer(const probe_report* report, wchar_t* reason);

// The reason when the probe gave no usable answer.
extern const wchar_t probe_failed_reason[];
