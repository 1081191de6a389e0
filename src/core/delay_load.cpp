// The loader behind the delay-loaded libraries (cmake/windows.cmake): the
// first call into one of their functions comes here through the import
// library's thunk, with the library's delay descriptor and the function's
// slot in its address table. The library is loaded from the system folder
// only, the function looked up, and the slot set, so later calls go straight
// to it. A library or function that cannot be found raises the exception
// that delay loading raises everywhere (0xC06D007E, 0xC06D007F) with the
// load's details (a DelayLoadInfo) as its one parameter, so that the crash
// report can name the library and the function. Should a handler continue
// it, the helper returns null, and the import thunk jumps there: a second
// fault, at address 0, follows.
//
// The toolchain's own helper also carries unloading and whole-library
// binding that the launcher never uses; this one is a third of its size.
#include "core/image_base.h"
#include <windows.h>
#include <delayimp.h>

static const char* at_rva(DWORD rva)
{
    return (const char*)&__ImageBase + rva;
}

static FARPROC fail(DelayLoadInfo* info, DWORD error)
{
    info->dwLastError = GetLastError();
    ULONG_PTR parameter = (ULONG_PTR)info;
    RaiseException(VcppException(ERROR_SEVERITY_ERROR, error), 0, 1, &parameter);
    return nullptr;
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* slot)
{
    DelayLoadInfo info = {sizeof info, descriptor, slot, nullptr, {}, nullptr, nullptr, 0};
    if (!(descriptor->grAttrs & dlattrRva))
        return fail(&info, ERROR_INVALID_PARAMETER);
    info.szDll = at_rva(descriptor->rvaDLLName);
    // The function's entry in the name table has the slot's place in the
    // address table: an ordinal, or the RVA of its hint and name.
    size_t index = (size_t)(slot - (FARPROC*)at_rva(descriptor->rvaIAT));
    const IMAGE_THUNK_DATA* names = (const IMAGE_THUNK_DATA*)at_rva(descriptor->rvaINT);
    ULONGLONG entry = names[index].u1.Ordinal;
    info.dlp.fImportByName = !IMAGE_SNAP_BY_ORDINAL(entry);
    if (info.dlp.fImportByName)
        info.dlp.szProcName = (const char*)((const IMAGE_IMPORT_BY_NAME*)at_rva((DWORD)entry))->Name;
    else
        info.dlp.dwOrdinal = (DWORD)IMAGE_ORDINAL(entry);
    HMODULE* loaded = (HMODULE*)at_rva(descriptor->rvaHmod);
    HMODULE library = *loaded;
    if (!library) {
        library = LoadLibraryExA(info.szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!library)
            return fail(&info, ERROR_MOD_NOT_FOUND);
        // Another thread may have loaded it meanwhile: one reference is kept.
        HMODULE earlier = (HMODULE)InterlockedCompareExchangePointer((void**)loaded, library, nullptr);
        if (earlier) {
            FreeLibrary(library);
            library = earlier;
        }
    }
    info.hmodCur = library;
    const char* name = info.dlp.fImportByName ? info.dlp.szProcName : (const char*)(ULONG_PTR)info.dlp.dwOrdinal;
    FARPROC function = GetProcAddress(library, name);
    if (!function)
        return fail(&info, ERROR_PROC_NOT_FOUND);
    *slot = function;
    return function;
}
