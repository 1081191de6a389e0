// The loader behind the delay-loaded libraries (cmake/windows.cmake): the
// first call into one of their functions comes here through the import
// library's thunk, with the library's delay descriptor and the function's
// slot in its address table. The library is loaded from the system folder
// only, the function looked up, and the slot set, so later calls go straight
// to it. A library or function that cannot be found raises the exception
// that delay loading raises everywhere (0xC06D007E, 0xC06D007F) with the
// load's details (a DelayLoadInfo) as its one parameter, so that the crash
// report can name the library and the function. That DelayLoadInfo is one
// of our own records below, never one on the stack: the crash report tells
// our failures from other modules' by its address. Should a handler continue
// it, the helper returns null, and the import thunk jumps there: a second
// fault, at address 0, follows.
//
// The toolchain's own helper also carries unloading and whole-library
// binding that the launcher never uses; this one is a third of its size.
#include "core/delay_load.h"
#include "core/image_base.h"
#include <delayimp.h>

// Each failure's details, kept where raised_by_our_delay_load knows them.
// A failure is the launcher's crash, so a few are plenty; should more
// threads fail at once, the oldest record is reused.
enum { failure_records = 8 };
static DelayLoadInfo failures[failure_records];
static volatile LONG failures_raised;

static const char* at_rva(DWORD rva)
{
    return (const char*)&__ImageBase + rva;
}

static FARPROC fail(DelayLoadInfo* info, DWORD error)
{
    info->dwLastError = GetLastError();
    DelayLoadInfo* kept = &failures[(DWORD)(InterlockedIncrement(&failures_raised) - 1) % failure_records];
    *kept = *info;
    ULONG_PTR parameter = (ULONG_PTR)kept;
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

int raised_by_our_delay_load(const EXCEPTION_RECORD* record)
{
    if ((record->ExceptionCode & 0xFFFF0000u) != VcppException(ERROR_SEVERITY_ERROR, 0))
        return 0;
    if (record->NumberParameters != 1)
        return 0;
    ULONG_PTR offset = record->ExceptionInformation[0] - (ULONG_PTR)failures;
    return offset < sizeof failures && offset % sizeof *failures == 0;
}
