// The section that carries the Vulkan check's answer, in process under Wine:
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
    EXPECT_TRUE(seen.present);
    EXPECT_TRUE(seen.is_protected);
    EXPECT_EQ(seen.aces, 1u);
    EXPECT_EQ(seen.first_type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_TRUE(seen.first_is_user);
    EXPECT_TRUE(seen.first_mask == GENERIC_ALL || (seen.first_mask & SECTION_ALL_ACCESS) == SECTION_ALL_ACCESS)
        << std::hex << seen.first_mask;

    // The check, a process of the same user, still finds it by its name and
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
