// The delay-load helper, called as an import thunk calls it, on descriptors
// laid out here the way dlltool lays them out (addresses as RVAs).
#include "core/delay_load.h"
#include <windows.h>
#include <delayimp.h>
#include <gtest/gtest.h>
#include <string.h>
#include <string>

extern "C" IMAGE_DOS_HEADER __ImageBase;
extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* slot);

namespace {

DWORD rva(const void* p)
{
    return (DWORD)((const char*)p - (const char*)&__ImageBase);
}

// One library's delay import: two functions, by name.
struct fake_import {
    ImgDelayDescr descriptor;
    HMODULE module;
    FARPROC slots[3];
    IMAGE_THUNK_DATA names[3];
    struct {
        WORD hint;
        char name[40];
    } by_name[2];
    char dll[40];
};
fake_import imports[2];   // in the image: RVAs reach them

fake_import* make_import(int i, const char* dll, const char* first, const char* second)
{
    fake_import* f = &imports[i];
    memset(f, 0, sizeof *f);
    strcpy(f->dll, dll);
    strcpy(f->by_name[0].name, first);
    strcpy(f->by_name[1].name, second);
    for (int n = 0; n < 2; ++n)
        f->names[n].u1.AddressOfData = rva(&f->by_name[n]);
    f->descriptor = {dlattrRva, rva(f->dll), rva(&f->module), rva(f->slots), rva(f->names), 0, 0, 0};
    return f;
}

// The delay-load exception seen, continued so that the call returns, and
// what its parameter told while it was raised.
struct seen_exception {
    DWORD code;
    DWORD parameters;
    ULONG_PTR parameter;
    bool ours;   // as the crash report tells it
    DelayLoadInfo info;
    std::string dll, function;
};
seen_exception raised;

LONG WINAPI note_delay_exception(EXCEPTION_POINTERS* e)
{
    const EXCEPTION_RECORD* record = e->ExceptionRecord;
    if ((record->ExceptionCode & 0xFFFF0000u) != 0xC06D0000u)
        return EXCEPTION_CONTINUE_SEARCH;
    raised.code = record->ExceptionCode;
    raised.parameters = record->NumberParameters;
    raised.ours = raised_by_our_delay_load(record) != 0;
    if (record->NumberParameters >= 1)
        raised.parameter = record->ExceptionInformation[0];
    if (raised.ours) {
        raised.info = *(const DelayLoadInfo*)record->ExceptionInformation[0];
        raised.dll = raised.info.szDll ? raised.info.szDll : "";
        raised.function = raised.info.dlp.fImportByName && raised.info.dlp.szProcName ? raised.info.dlp.szProcName : "";
    }
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

TEST(DelayLoad, LoadsOnceAndSetsEachSlot)
{
    fake_import* f = make_import(0, "kernel32.dll", "GetCurrentProcessId", "GetTickCount64");
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    FARPROC first = __delayLoadHelper2(&f->descriptor, &f->slots[0]);
    EXPECT_EQ(first, GetProcAddress(kernel32, "GetCurrentProcessId"));
    EXPECT_EQ(f->slots[0], first);
    EXPECT_EQ(f->module, kernel32);
    EXPECT_EQ(f->slots[1], nullptr);   // untouched until called
    FARPROC second = __delayLoadHelper2(&f->descriptor, &f->slots[1]);
    EXPECT_EQ(second, GetProcAddress(kernel32, "GetTickCount64"));
    EXPECT_EQ(f->slots[1], second);
    EXPECT_EQ(f->module, kernel32);
    EXPECT_EQ(((DWORD(WINAPI*)())(void*)first)(), GetCurrentProcessId());
}

// A library or function that is not there raises the usual delay-load
// exception with the load's details as its parameter, as the platform's
// delay loading does; continued, the helper returns null and the slot stays
// as it was.
TEST(DelayLoad, MissingLibraryOrFunctionRaises)
{
    void* handler = AddVectoredExceptionHandler(1, note_delay_exception);
    struct { const char* dll; const char* function; DWORD code, error; bool loaded; } cases[] = {
        {"lv-no-such-library.dll", "Anything", 0xC06D007Eu, ERROR_MOD_NOT_FOUND, false},
        {"kernel32.dll", "LvNoSuchFunction", 0xC06D007Fu, ERROR_PROC_NOT_FOUND, true},
    };
    for (const auto& c : cases) {
        fake_import* f = make_import(1, c.dll, "GetTickCount64", c.function);
        raised = {};
        EXPECT_EQ(__delayLoadHelper2(&f->descriptor, &f->slots[1]), nullptr) << c.dll;
        EXPECT_EQ(raised.code, c.code) << c.dll;
        ASSERT_EQ(raised.parameters, 1u) << c.dll;
        EXPECT_EQ(raised.info.cb, sizeof(DelayLoadInfo)) << c.dll;
        EXPECT_EQ(raised.info.pidd, &f->descriptor) << c.dll;
        EXPECT_EQ(raised.info.ppfn, &f->slots[1]) << c.dll;
        EXPECT_EQ(raised.dll, c.dll);
        EXPECT_TRUE(raised.info.dlp.fImportByName) << c.dll;
        EXPECT_EQ(raised.function, c.function) << c.dll;
        EXPECT_EQ(raised.info.hmodCur, c.loaded ? GetModuleHandleW(L"kernel32.dll") : nullptr) << c.dll;
        EXPECT_EQ(raised.info.dwLastError, c.error) << c.dll;
        EXPECT_EQ(f->slots[1], nullptr) << c.dll;
        EXPECT_TRUE(raised.ours) << c.dll;
    }
    RemoveVectoredExceptionHandler(handler);
}

// Only what our helper raised is ours. Other modules in the process raise
// the same codes for their own optional libraries, with details of the
// same shape (here even a copy of ours), and catch them themselves.
TEST(DelayLoad, TellsItsOwnFailuresFromOthers)
{
    void* handler = AddVectoredExceptionHandler(1, note_delay_exception);
    fake_import* f = make_import(1, "lv-no-such-library.dll", "GetTickCount64", "Anything");
    raised = {};
    __delayLoadHelper2(&f->descriptor, &f->slots[1]);
    ASSERT_TRUE(raised.ours);
    const ULONG_PTR ours = raised.parameter;
    DelayLoadInfo look_alike = raised.info;
    struct {
        const char* what;
        DWORD code, count;
        ULONG_PTR parameters[2];
    } others[] = {
        {"a look-alike of a missing library", 0xC06D007Eu, 1, {(ULONG_PTR)&look_alike}},
        {"a look-alike of a missing function", 0xC06D007Fu, 1, {(ULONG_PTR)&look_alike}},
        {"no details", 0xC06D007Eu, 0, {}},
        {"a pointer inside our record", 0xC06D007Eu, 1, {ours + 8}},
        {"our record with more besides", 0xC06D007Eu, 2, {ours, 0}},
    };
    for (const auto& c : others) {
        raised = {};
        RaiseException(c.code, 0, c.count, c.parameters);
        EXPECT_EQ(raised.code, c.code) << c.what;
        EXPECT_FALSE(raised.ours) << c.what;
    }
    RemoveVectoredExceptionHandler(handler);
}
