#include "settings/vulkan_probe.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/release_paths.h"
#include "core/text.h"
#include "settings/renderer_choice.h"
#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

enum { device_name_chars = 256 };

// The release's own loader first; else the system folder's, and only that:
// a vulkan-1.dll lying in the current folder or on PATH is never taken.
static HMODULE load_loader()
{
    wchar_t path[path_chars];
    HMODULE loader = form_path(path, rel::bin_vulkan) ? LoadLibraryW(path) : nullptr;
    if (!loader)
        loader = LoadLibraryExW(L"vulkan-1.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return loader;
}

static VkResult create_instance(PFN_vkCreateInstance create, VkInstance* instance)
{
    VkApplicationInfo app = {};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "Lornvale launcher";
    app.applicationVersion = 1;
    app.pEngineName = nullptr;
    app.engineVersion = 0;
    app.apiVersion = VK_API_VERSION_1_1;
    VkInstanceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    return create(&info, nullptr, instance);
}

// deviceName is UTF-8 and at most 255 bytes before its terminator; a driver
// that fills the whole array gets its first 255 bytes.
static void device_name(const VkPhysicalDeviceProperties& props, wchar_t* out)
{
    int bytes = 0;
    while (bytes < device_name_chars - 1 && props.deviceName[bytes] != '\0')
        ++bytes;
    int units = bytes > 0 ? MultiByteToWideChar(CP_UTF8, 0, props.deviceName, bytes, out, device_name_chars - 1) : 0;
    out[units > 0 ? units : 0] = L'\0';
}

// The entry points of the device walk and the clean-up; any may be missing.
struct instance_calls {
    PFN_vkEnumeratePhysicalDevices enumerate;
    PFN_vkGetPhysicalDeviceProperties properties;
    PFN_vkGetPhysicalDeviceQueueFamilyProperties families;
    PFN_vkDestroyInstance destroy;
};

// Lists up to max_probed_devices devices, logs each and picks one.
static void walk_devices(VkInstance instance, const instance_calls& vk, vulkan_probe_result* result)
{
    if (!vk.enumerate || !vk.properties || !vk.families)
        return;

    VkPhysicalDevice devices[max_probed_devices];
    uint32_t count = max_probed_devices;
    // VK_INCOMPLETE (more devices than we look at) is fine: the first ones are walked.
    if (vk.enumerate(instance, &count, devices) < 0 || count == 0)
        return;
    if (count > max_probed_devices)
        count = max_probed_devices;

    device_facts facts[max_probed_devices];
    wchar_t names[max_probed_devices][device_name_chars];
    for (uint32_t i = 0; i < count; ++i) {
        VkPhysicalDeviceProperties props = {};
        vk.properties(devices[i], &props);

        VkQueueFamilyProperties family[max_queue_families] = {};
        uint32_t family_count = max_queue_families;
        vk.families(devices[i], &family_count, family);
        int compute = 0;
        for (uint32_t f = 0; f < family_count && f < max_queue_families; ++f)
            if (family[f].queueFlags & VK_QUEUE_COMPUTE_BIT)
                compute = 1;

        device_name(props, names[i]);
        log_printf(L"Vulkan device %u: %ls, type %d, API %u.%u, compute %d", i, names[i],
                   (int)props.deviceType, VK_API_VERSION_MAJOR(props.apiVersion),
                   VK_API_VERSION_MINOR(props.apiVersion), compute);
        facts[i] = {(int)props.deviceType, props.apiVersion, compute};
    }

    int chosen = choose_device(facts, count);
    if (chosen >= 0) {
        result->found = 1;
        format_text(result->reason, reason_chars, L"%ls", names[chosen]);
    }
}

void probe_vulkan(vulkan_probe_result* result)
{
    result->found = 0;
    HMODULE loader = load_loader();   // stays loaded until the launcher ends
    if (!loader) {
        copy_text(result->reason, reason_chars, L"no Vulkan loader");
        return;
    }
    // A loader that loaded but is broken is not swapped for the system's.
    auto get = (PFN_vkGetInstanceProcAddr)(void*)GetProcAddress(loader, "vkGetInstanceProcAddr");
    if (!get) {
        copy_text(result->reason, reason_chars, L"broken Vulkan loader");
        return;
    }
    auto create = (PFN_vkCreateInstance)get(nullptr, "vkCreateInstance");
    VkInstance instance = VK_NULL_HANDLE;
    if (!create || create_instance(create, &instance) != VK_SUCCESS) {
        copy_text(result->reason, reason_chars, L"no Vulkan driver");
        return;
    }

    instance_calls vk;
    vk.enumerate = (PFN_vkEnumeratePhysicalDevices)get(instance, "vkEnumeratePhysicalDevices");
    vk.properties = (PFN_vkGetPhysicalDeviceProperties)get(instance, "vkGetPhysicalDeviceProperties");
    vk.families = (PFN_vkGetPhysicalDeviceQueueFamilyProperties)get(instance, "vkGetPhysicalDeviceQueueFamilyProperties");
    vk.destroy = (PFN_vkDestroyInstance)get(instance, "vkDestroyInstance");
    copy_text(result->reason, reason_chars, L"no suitable Vulkan GPU");
    walk_devices(instance, vk, result);
    if (vk.destroy)
        vk.destroy(instance, nullptr);
}
