// The loader behind the delay-loaded libraries (cmake/windows.cmake): the
// first call into one of their functions comes here through the import
// library's thunk, with the library's delay descriptor and the function's
// slot in its address table. The library is loaded from the system folder
// only, the function looked up, and the slot set, so later calls go straight
// to it. A library or function that cannot be found raises the exception
// that delay loading raises everywhere (0xC06D007E, 0xC06D007F), which the
// crash report then names; should a handler continue it, the call returns
// null.
//
// The toolchain's own helper also carries unloading and whole-library
// binding that the launcher never uses; this one is a third of its size.
#include <windows.h>
#include <delayimp.h>

// Both names are the toolchain's: the linker's start of the image, and the
// helper that the delay import libraries call.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" IMAGE_DOS_HEADER __ImageBase;

static const char* at_rva(DWORD rva)
{
    return (const char*)&__ImageBase + rva;
}

static FARPROC fail(DWORD error)
{
    RaiseException(VcppException(ERROR_SEVERITY_ERROR, error), 0, 0, nullptr);
    return nullptr;
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* slot)
{
    if (!(descriptor->grAttrs & dlattrRva))
        return fail(ERROR_INVALID_PARAMETER);
    HMODULE* loaded = (HMODULE*)at_rva(descriptor->rvaHmod);
    HMODULE library = *loaded;
    if (!library) {
        library = LoadLibraryExA(at_rva(descriptor->rvaDLLName), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!library)
            return fail(ERROR_MOD_NOT_FOUND);
        // Another thread may have loaded it meanwhile: one reference is kept.
        HMODULE earlier = (HMODULE)InterlockedCompareExchangePointer((void**)loaded, library, nullptr);
        if (earlier) {
            FreeLibrary(library);
            library = earlier;
        }
    }
    // The function's entry in the name table has the slot's place in the
    // address table: an ordinal, or the RVA of its hint and name.
    size_t index = (size_t)(slot - (FARPROC*)at_rva(descriptor->rvaIAT));
    const IMAGE_THUNK_DATA* names = (const IMAGE_THUNK_DATA*)at_rva(descriptor->rvaINT);
    ULONGLONG entry = names[index].u1.Ordinal;
    const char* name = IMAGE_SNAP_BY_ORDINAL(entry)
                           ? (const char*)(ULONG_PTR)IMAGE_ORDINAL(entry)
                           : (const char*)((const IMAGE_IMPORT_BY_NAME*)at_rva((DWORD)entry))->Name;
    FARPROC function = GetProcAddress(library, name);
    if (!function)
        return fail(ERROR_PROC_NOT_FOUND);
    *slot = function;
    return function;
}
