// Which Vulkan device, if any, the game should render on. Plain integers in,
// so that the rule builds and is tested without the Vulkan headers.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
    max_probed_devices = 16,        // devices looked at; later ones are ignored
    max_queue_families = 32,        // queue-family records read per device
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
