#include "settings/renderer_choice.h"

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
