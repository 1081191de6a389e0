// The section that carries the Vulkan probe's answer, in process under Wine:
// open to our user alone, as the setup's output pipe is.
#include "e2e/harness.h"
#include "settings/probe_report.h"
#include "settings/probe_request.h"
#include "settings/probe_section.h"
#include <gtest/gtest.h>

using namespace e2e;

TEST(ProbeSection, IsOpenToTheUserAlone)
{
    uint64_t token = 0;
    HANDLE section = create_probe_section(&token);
    ASSERT_NE(section, nullptr) << GetLastError();
    object_dacl seen = read_object_dacl(section);
    ASSERT_TRUE(seen.read);
    expect_open_to_user_alone(seen, SECTION_ALL_ACCESS);

    // The probe, a process of the same user, still finds it by its name and
    // writes its answer there.
    wchar_t name[probe_section_name_chars];
    ASSERT_TRUE(probe_section_name(name, probe_section_name_chars, token));
    HANDLE opened = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    ASSERT_NE(opened, nullptr) << GetLastError();
    void* view = MapViewOfFile(opened, FILE_MAP_WRITE, 0, 0, sizeof(probe_report));
    EXPECT_NE(view, nullptr) << GetLastError();
    if (view)
        UnmapViewOfFile(view);
    CloseHandle(opened);
    CloseHandle(section);
}
