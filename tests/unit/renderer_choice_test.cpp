/*
 * Checks which Vulkan device is picked from a list: discrete before integrated before the other
 * types, the first among equals, and none that is a CPU device, lacks compute or is below version
 * 1.1.
 */
#include "settings/renderer_choice.h"
#include <gtest/gtest.h>
#include <vector>

namespace {
enum { other = 0, integrated = 1, discrete = 2, virtual_gpu = 3, cpu = 4 };
// Vulkan packs the major version from bit 22 and the minor from bit 12, so 1.1 is 0x400000 +
// 0x1000.
const uint32_t v1_0 = 0x400000, v1_1 = 0x401000, v1_2 = 0x402000, v1_3 = 0x403000;

// The expected choice is an index into devices, or -1 when none qualifies.
struct choice_case {
    const char* what;
    std::vector<device_facts> devices;
    int chosen;
};

// Versions are compared as whole numbers: 1.0 with a variant bit is 0x20400000, which is above
// 0x401000 and so qualifies.
const choice_case choice_cases[] = {
    {"no devices", {}, -1},
    {"integrated listed before discrete", {{integrated, v1_2, 1}, {discrete, v1_3, 1}}, 1},
    {"of two discrete the first", {{discrete, v1_1, 1}, {discrete, v1_3, 1}}, 0},
    {"discrete 1.0 loses to integrated 1.1", {{discrete, v1_0, 1}, {integrated, v1_1, 1}}, 1},
    {"exactly 1.1 qualifies", {{virtual_gpu, v1_1, 1}}, 0},
    {"just below 1.1 does not", {{discrete, v1_1 - 1, 1}}, -1},
    {"a variant above the version bits counts whole", {{discrete, 0x20000000u | v1_0, 1}}, 0},
    {"a CPU device never", {{cpu, v1_3, 1}}, -1},
    {"a CPU device listed first is skipped", {{cpu, v1_3, 1}, {other, v1_1, 1}}, 1},
    {"without compute, whatever the rank", {{discrete, v1_3, 0}, {virtual_gpu, v1_1, 1}}, 1},
    {"other and virtual rank alike: first wins", {{other, v1_1, 1}, {virtual_gpu, v1_3, 1}}, 0},
    {"an unknown type ranks like other", {{77, v1_1, 1}, {integrated, v1_1, 1}}, 1},
    {"a negative type ranks like other", {{-1, v1_1, 1}}, 0},
    {"higher rank later replaces lower", {{other, v1_1, 1}, {integrated, v1_1, 1}, {discrete, v1_1, 1}}, 2},
};
}  // namespace

TEST(RendererChoice, ChoosesByRankVersionAndCompute)
{
    // For the empty list data() may be null, so the count has to be respected before the pointer
    // is used.
    for (const choice_case& c : choice_cases)
        EXPECT_EQ(choose_device(c.devices.data(), c.devices.size()), c.chosen) << c.what;
}
