#include "settings/vulkan_probe.h"
#include "core/exit_status.h"
#include "core/launcher_state.h"
#include "core/release_paths.h"
#include "core/text.h"
#include "settings/probe_request.h"
#include "settings/renderer_choice.h"
#include <stddef.h>
#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

// The release's own loader first; else the system folder's, and only that:
// a vulkan-1.dll lying in the current folder or on PATH is never taken. The
// loader in bin finds its own dependencies beside it or in the system
// folder. A damaged library fails here without a system error box.
static HMODULE load_loader()
{
    DWORD old_mode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_mode);
    wchar_t path[path_chars];
    HMODULE loader = form_path(path, rel::bin_vulkan)
                         ? LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32)
                         : nullptr;
    if (!loader)
        loader = LoadLibraryExW(L"vulkan-1.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetThreadErrorMode(old_mode, nullptr);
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
    while (bytes < probed_name_chars - 1 && props.deviceName[bytes] != '\0')
        ++bytes;
    int units = bytes > 0 ? MultiByteToWideChar(CP_UTF8, 0, props.deviceName, bytes, out, probed_name_chars - 1) : 0;
    out[units > 0 ? units : 0] = L'\0';
}

// The entry points of the device walk and the clean-up; any may be missing.
struct instance_calls {
    PFN_vkEnumeratePhysicalDevices enumerate;
    PFN_vkGetPhysicalDeviceProperties properties;
    PFN_vkGetPhysicalDeviceQueueFamilyProperties families;
    PFN_vkDestroyInstance destroy;
};

// Lists up to max_probed_devices devices with what the choice needs.
static void walk_devices(VkInstance instance, const instance_calls& vk, probe_report* report)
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

        probed_device& d = report->devices[i];
        device_name(props, d.name);
        d.type = (int32_t)props.deviceType;
        d.api_version = props.apiVersion;
        d.has_compute = compute;
        report->device_count = i + 1;
    }
}

static void probe_vulkan(probe_report* report)
{
    HMODULE loader = load_loader();   // stays loaded until this process ends
    if (!loader) {
        report->outcome = probe_no_loader;
        return;
    }
    // A loader that loaded but is broken is not swapped for the system's.
    auto get = (PFN_vkGetInstanceProcAddr)(void*)GetProcAddress(loader, "vkGetInstanceProcAddr");
    if (!get) {
        report->outcome = probe_broken_loader;
        return;
    }
    auto create = (PFN_vkCreateInstance)get(nullptr, "vkCreateInstance");
    VkInstance instance = VK_NULL_HANDLE;
    if (!create || create_instance(create, &instance) != VK_SUCCESS) {
        report->outcome = probe_no_driver;
        return;
    }

    instance_calls vk;
    vk.enumerate = (PFN_vkEnumeratePhysicalDevices)get(instance, "vkEnumeratePhysicalDevices");
    vk.properties = (PFN_vkGetPhysicalDeviceProperties)get(instance, "vkGetPhysicalDeviceProperties");
    vk.families = (PFN_vkGetPhysicalDeviceQueueFamilyProperties)get(instance, "vkGetPhysicalDeviceQueueFamilyProperties");
    vk.destroy = (PFN_vkDestroyInstance)get(instance, "vkDestroyInstance");
    report->outcome = probe_walked;
    walk_devices(instance, vk, report);
    if (vk.destroy)
        vk.destroy(instance, nullptr);
}

// The folder of our own executable into install_dir, so that bin's loader
// is found. The launcher that started us checked the folder already.
static int read_install_dir()
{
    static wchar_t folder[1024];   // room for a long file name beside a folder that fits
    return read_module_folder(folder, 1024)
           && copy_text(launcher_state.install_dir, install_dir_chars, folder);
}

int run_vulkan_probe(uint64_t token)
{
    // Whatever the driver does, no system box may wait for a player who
    // never asked for this process.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    wchar_t name[probe_section_name_chars];
    probe_section_name(name, probe_section_name_chars, token);
    HANDLE section = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    if (!section)
        return probe_exit_no_section;
    auto shared = (volatile probe_report*)MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(probe_report));
    if (!shared || !read_install_dir())
        return probe_exit_no_section;

    static probe_report report;   // zero: no devices, no outcome yet
    report.magic = probe_report_magic;
    probe_vulkan(&report);

    const unsigned char* from = (const unsigned char*)&report;
    volatile unsigned char* to = (volatile unsigned char*)shared;
    for (size_t i = 0; i < offsetof(probe_report, complete); ++i)
        to[i] = from[i];
    MemoryBarrier();
    shared->complete = probe_report_complete;
    // Ends here, without running the drivers' own unloading: a driver that
    // hangs or crashes there cannot spoil an answer already given.
    TerminateProcess(GetCurrentProcess(), probe_exit_answered);
    return probe_exit_answered;
}
