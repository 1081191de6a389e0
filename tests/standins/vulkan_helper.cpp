// lvhelper.dll: a library that a Vulkan loader stand-in imports, so that a
// test can see the loader's own dependencies found beside it in bin.
extern "C" __declspec(dllexport) const char* lv_helper_text()
{
    return "helper found";
}
