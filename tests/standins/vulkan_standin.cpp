// Stand-in for the Vulkan loader (vulkan-1.dll). It exports only
// vkGetInstanceProcAddr, like the real loader's entry for dynamic use, and
// plays what vulkan-standin.txt beside it says, one entry a line:
//   instance <VkResult>     result of vkCreateInstance (default 0, VK_SUCCESS)
//   enumerate <VkResult>    vkEnumeratePhysicalDevices returns this and lists nothing
//   missing <name>          vkGetInstanceProcAddr returns null for that entry point
//   crash                   vkCreateInstance writes through a null pointer
//   hang                    vkCreateInstance never returns
//   load <dll>              vkCreateInstance loads that DLL by its bare name and
//                           records "load <dll>: found" or "load <dll>: not found"
//   device <type> <apiVersion, hex> <compute 0|1> <name (C escapes)>
//                           one physical device; with compute 1 its second of two
//                           queue families has VK_QUEUE_COMPUTE_BIT
// It appends what it was asked to vulkan-standin.record beside it: "loaded" when
// the library is loaded, then one line per call.
// Built a second time with LV_BROKEN_LOADER: a vulkan-1.dll without
// vkGetInstanceProcAddr; and a third time with LV_NEEDS_HELPER: a loader
// that imports lvhelper.dll, which must be found beside it.
#include "standins/scenario.h"
#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>
#include <string.h>

#ifdef LV_NEEDS_HELPER
extern "C" __declspec(dllimport) const char* lv_helper_text();
#endif

static std::wstring here;

static void record(const std::string& line)
{
    standin::write_file(here + L"\\vulkan-standin.record", line + "\n", L"ab");
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t path[MAX_PATH * 4];
        DWORD n = GetModuleFileNameW(self, path, MAX_PATH * 4);
        std::wstring p(path, n);
        here = p.substr(0, p.find_last_of(L'\\'));
        record("loaded");
#ifdef LV_NEEDS_HELPER
        record(lv_helper_text());
#endif
    }
    return TRUE;
}

#ifdef LV_BROKEN_LOADER
extern "C" __declspec(dllexport) int vkSomethingElse() { return 0; }
#else

struct standin_device {
    VkPhysicalDeviceType type;
    uint32_t api_version;
    bool compute;
    std::string name;
};

// Handles are the addresses of these objects.
static struct standin_instance { int unused; } the_instance;
static std::vector<standin_device> devices;
static VkResult instance_result = VK_SUCCESS;
static bool enumerate_fails = false;
static VkResult enumerate_result = VK_SUCCESS;
static std::vector<std::string> missing;
static bool crash = false, hang = false;
static std::vector<std::string> bare_loads;

static void read_config()
{
    devices.clear();
    missing.clear();
    instance_result = VK_SUCCESS;
    enumerate_fails = false;
    crash = hang = false;
    bare_loads.clear();
    for (const std::string& line : standin::read_lines(here + L"\\vulkan-standin.txt")) {
        char word[64] = {};
        int value = 0;
        if (sscanf(line.c_str(), "instance %d", &value) == 1) {
            instance_result = (VkResult)value;
        } else if (sscanf(line.c_str(), "enumerate %d", &value) == 1) {
            enumerate_fails = true;
            enumerate_result = (VkResult)value;
        } else if (sscanf(line.c_str(), "missing %63s", word) == 1) {
            missing.push_back(word);
        } else if (line == "crash") {
            crash = true;
        } else if (line == "hang") {
            hang = true;
        } else if (sscanf(line.c_str(), "load %63s", word) == 1) {
            bare_loads.push_back(word);
        } else if (line.compare(0, 7, "device ") == 0) {
            standin_device d = {};
            int type = 0, compute = 0, used = 0;
            unsigned api = 0;
            if (sscanf(line.c_str(), "device %d %x %d %n", &type, &api, &compute, &used) >= 3) {
                d.type = (VkPhysicalDeviceType)type;
                d.api_version = api;
                d.compute = compute != 0;
                d.name = standin::unescape(line.substr(used));
                devices.push_back(d);
            }
        }
    }
}

static std::string hex(uint32_t v)
{
    char text[16];
    snprintf(text, sizeof text, "0x%x", v);
    return text;
}

static VKAPI_ATTR VkResult VKAPI_CALL create_instance(const VkInstanceCreateInfo* info,
                                                      const VkAllocationCallbacks* allocator,
                                                      VkInstance* instance)
{
    const VkApplicationInfo* app = info->pApplicationInfo;
    std::string line = "create";
    line += " flags=" + std::to_string(info->flags);
    line += " layers=" + std::to_string(info->enabledLayerCount);
    line += " extensions=" + std::to_string(info->enabledExtensionCount);
    line += std::string(" allocator=") + (allocator ? "yes" : "none");
    if (app) {
        line += std::string(" app=") + (app->pApplicationName ? app->pApplicationName : "(null)");
        line += " app_version=" + std::to_string(app->applicationVersion);
        line += std::string(" engine=") + (app->pEngineName ? app->pEngineName : "(null)");
        line += " engine_version=" + std::to_string(app->engineVersion);
        line += " api=" + hex(app->apiVersion);
    }
    record(line);
    for (const std::string& dll : bare_loads)
        record("load " + dll + (LoadLibraryA(dll.c_str()) ? ": found" : ": not found"));
    if (crash)
        *(volatile int*)nullptr = 1;
    if (hang)
        record("hang pid=" + std::to_string(GetCurrentProcessId()));
    while (hang)
        Sleep(1000);
    if (instance_result == VK_SUCCESS)
        *instance = (VkInstance)&the_instance;
    return instance_result;
}

static VKAPI_ATTR void VKAPI_CALL destroy_instance(VkInstance instance, const VkAllocationCallbacks* allocator)
{
    record(std::string("destroy") + (instance == (VkInstance)&the_instance ? "" : " (not our instance)") +
           (allocator ? " with allocator" : ""));
}

static VKAPI_ATTR VkResult VKAPI_CALL enumerate_devices(VkInstance, uint32_t* count, VkPhysicalDevice* out)
{
    record("enumerate " + std::to_string(*count) + (out ? "" : " (count only)"));
    if (enumerate_fails) {
        *count = 0;
        return enumerate_result;
    }
    if (!out) {
        *count = (uint32_t)devices.size();
        return VK_SUCCESS;
    }
    uint32_t n = *count < devices.size() ? *count : (uint32_t)devices.size();
    for (uint32_t i = 0; i < n; ++i)
        out[i] = (VkPhysicalDevice)&devices[i];
    *count = n;
    return n < devices.size() ? VK_INCOMPLETE : VK_SUCCESS;
}

static VKAPI_ATTR void VKAPI_CALL device_properties(VkPhysicalDevice device, VkPhysicalDeviceProperties* props)
{
    const standin_device* d = (const standin_device*)device;
    memset(props, 0, sizeof *props);
    props->apiVersion = d->api_version;
    props->deviceType = d->type;
    memcpy(props->deviceName, d->name.data(),
           d->name.size() < VK_MAX_PHYSICAL_DEVICE_NAME_SIZE ? d->name.size() : VK_MAX_PHYSICAL_DEVICE_NAME_SIZE);
}

static VKAPI_ATTR void VKAPI_CALL queue_families(VkPhysicalDevice device, uint32_t* count,
                                                 VkQueueFamilyProperties* out)
{
    const standin_device* d = (const standin_device*)device;
    const VkQueueFlags flags[2] = {VK_QUEUE_TRANSFER_BIT,
                                   VK_QUEUE_TRANSFER_BIT | (d->compute ? (VkQueueFlags)VK_QUEUE_COMPUTE_BIT : 0u)};
    if (!out) {
        *count = 2;
        return;
    }
    uint32_t n = *count < 2 ? *count : 2;
    for (uint32_t i = 0; i < n; ++i) {
        memset(&out[i], 0, sizeof out[i]);
        out[i].queueFlags = flags[i];
        out[i].queueCount = 1;
    }
    *count = n;
}

extern "C" __declspec(dllexport) PFN_vkVoidFunction VKAPI_CALL vkGetInstanceProcAddr(VkInstance instance,
                                                                                      const char* name)
{
    if (!instance)
        read_config();   // each launcher run asks for vkCreateInstance first
    for (const std::string& m : missing)
        if (m == name)
            return nullptr;
    if (!instance)
        return strcmp(name, "vkCreateInstance") == 0 ? (PFN_vkVoidFunction)create_instance : nullptr;
    if (instance != (VkInstance)&the_instance)
        return nullptr;
    if (strcmp(name, "vkDestroyInstance") == 0)
        return (PFN_vkVoidFunction)destroy_instance;
    if (strcmp(name, "vkEnumeratePhysicalDevices") == 0)
        return (PFN_vkVoidFunction)enumerate_devices;
    if (strcmp(name, "vkGetPhysicalDeviceProperties") == 0)
        return (PFN_vkVoidFunction)device_properties;
    if (strcmp(name, "vkGetPhysicalDeviceQueueFamilyProperties") == 0)
        return (PFN_vkVoidFunction)queue_families;
    return nullptr;
}
#endif
