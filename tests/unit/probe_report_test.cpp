/*
 * Follows a Vulkan probe's answer from the raw report to the renderer decision, and checks the
 * command line that asks for a probe. The helpers build reports in memory; read_probe_report
 * copies an accepted one into a second struct, and choose_renderer turns that copy into a GPU flag
 * and a reason text. The damage cases each start from a report known to be accepted, so a
 * rejection can be put down to the damage. The request test formats a 64-bit token into a command
 * line and reads it back.
 */
#include "settings/probe_report.h"
#include "settings/probe_request.h"
#include "settings/renderer_choice.h"
#include <gtest/gtest.h>
#include <string.h>
#include <string>

namespace {
probe_report walked(std::initializer_list<probed_device> devices)
{
    probe_report r;
    // Zeroing starts device_count at 0, which the loop below uses as its write index, and gives
    // the unused device slots a known content.
    memset(&r, 0, sizeof r);
    r.magic = probe_report_magic;
    r.outcome = probe_walked;
    // The list must fit r.devices, because the loop does not check the count.
    for (const probed_device& d : devices)
        r.devices[r.device_count++] = d;
    r.complete = probe_report_complete;
    return r;
}

probed_device device(const wchar_t* name, int type, uint32_t api, int compute)
{
    probed_device d;
    memset(&d, 0, sizeof d);
    // At most probed_name_chars - 1 characters are copied, so the last element keeps the zero from
    // memset and a long name is still terminated.
    wcsncpy(d.name, name, probed_name_chars - 1);
    d.type = type;
    d.api_version = api;
    d.has_compute = compute;
    return d;
}

// Returns the reason text, or "<rejected>" when the report is refused; in that case *gpu keeps its
// old value.
std::wstring choice(const probe_report& r, int* gpu)
{
    probe_report copy;
    if (!read_probe_report(&r, &copy))
        return L"<rejected>";
    wchar_t reason[reason_chars];
    *gpu = choose_renderer(&copy, reason);
    return reason;
}
}  // namespace

TEST(ProbeReport, ChoiceFromAWholeReport)
{
    int gpu = -1;
    // The discrete device wins although it is listed second, and its name becomes the reason.
    EXPECT_EQ(choice(walked({device(L"Integrated", 1, 0x402000, 1), device(L"Discrete", 2, 0x403000, 1)}), &gpu),
              L"Discrete");
    EXPECT_EQ(gpu, 1);
    // Type 4 is a CPU device, so it is passed over despite version 1.3 and compute. The flag was 1
    // before, so the 0 below shows that it is written on this path too.
    EXPECT_EQ(choice(walked({device(L"llvmpipe", 4, 0x403000, 1)}), &gpu), L"no suitable Vulkan GPU");
    EXPECT_EQ(gpu, 0);
    EXPECT_EQ(choice(walked({}), &gpu), L"no suitable Vulkan GPU");

    const struct {
        uint32_t outcome;
        const wchar_t* reason;
    } early[] = {{probe_no_loader, L"no Vulkan loader"},
                 {probe_broken_loader, L"broken Vulkan loader"},
                 {probe_no_driver, L"no Vulkan driver"}};
    for (const auto& e : early) {
        // The device list has to stay empty here: a report with devices but another outcome than
        // probe_walked is rejected, as the damage cases below show.
        probe_report r = walked({});
        r.outcome = e.outcome;
        EXPECT_EQ(choice(r, &gpu), e.reason);
        EXPECT_EQ(gpu, 0);
    }
}

// Whatever a dying child left in the section, nothing of it is used unless
// the whole report is there and consistent.
TEST(ProbeReport, DamagedAnswersAreRejected)
{
    probe_report good = walked({device(L"Discrete", 2, 0x403000, 1)});
    struct damage {
        const char* what;
        void (*apply)(probe_report&);
    } cases[] = {
        {"all zero (the child never wrote)", [](probe_report& r) { memset(&r, 0, sizeof r); }},
        {"no completion mark", [](probe_report& r) { r.complete = 0; }},
        {"wrong magic", [](probe_report& r) { r.magic ^= 1; }},
        {"unknown outcome 0", [](probe_report& r) { r.outcome = 0; }},
        {"unknown outcome 5", [](probe_report& r) { r.outcome = 5; }},
        {"too many devices", [](probe_report& r) { r.device_count = max_probed_devices + 1; }},
        {"huge device count", [](probe_report& r) { r.device_count = 0xFFFFFFFFu; }},
        {"devices without a walk", [](probe_report& r) { r.outcome = probe_no_driver; }},
        {"name without terminator",
         [](probe_report& r) {
             for (wchar_t& c : r.devices[0].name)
                 c = L'N';
         }},
        {"compute flag 2", [](probe_report& r) { r.devices[0].has_compute = 2; }},
    };
    probe_report out;
    // The undamaged report must pass first, or the rejections below would prove nothing.
    ASSERT_EQ(read_probe_report(&good, &out), 1);
    for (const damage& d : cases) {
        // A fresh copy for each case keeps one damage from adding to the next.
        probe_report r = good;
        d.apply(r);
        EXPECT_EQ(read_probe_report(&r, &out), 0) << d.what;
    }
    // A name that fills its array up to a terminator in the last element is whole.
    probe_report full = good;
    for (wchar_t& c : full.devices[0].name)
        c = L'N';
    full.devices[0].name[probed_name_chars - 1] = L'\0';
    EXPECT_EQ(read_probe_report(&full, &out), 1);
    EXPECT_EQ(read_probe_report(&full, &out), 1);
}

TEST(ProbeRequest, SwitchRoundTripAndOrdinaryStarts)
{
    wchar_t line[400];
    ASSERT_TRUE(format_probe_command_line(line, 400, L"C:\\Games\\Lornvale\\Lornvale.exe", 0x0123456789abcdefull));
    EXPECT_EQ(std::wstring(line), L"\"C:\\Games\\Lornvale\\Lornvale.exe\" --vulkan-check 0123456789abcdef");
    uint64_t token = 0;
    ASSERT_EQ(read_probe_switch(line, &token), 1);
    EXPECT_EQ(token, 0x0123456789abcdefull);
    // An unquoted program name, blanks after the token and the largest 64-bit value are all
    // accepted.
    EXPECT_EQ(read_probe_switch(L"Lornvale.exe --vulkan-check ffffffffffffffff \t", &token), 1);
    EXPECT_EQ(token, 0xffffffffffffffffull);

    // The switch counts only as the sole argument, followed by exactly 16 lower-case hex digits;
    // anything else is an ordinary start.
    const wchar_t* ordinary[] = {
        L"Lornvale.exe",
        L"Lornvale.exe --batch",
        L"Lornvale.exe --vulkan-check",
        L"Lornvale.exe --vulkan-check 0123",                    // too short
        L"Lornvale.exe --vulkan-check 0123456789abcdef0",       // too long
        L"Lornvale.exe --vulkan-check 0123456789ABCDEF",        // not our form
        L"Lornvale.exe --vulkan-check 0123456789abcdef --batch",
        L"Lornvale.exe --batch --vulkan-check 0123456789abcdef",
        L"\"C:\\a b\\Lornvale.exe --vulkan-check 0123456789abcdef",   // all of it is the program name
    };
    for (const wchar_t* l : ordinary)
        EXPECT_EQ(read_probe_switch(l, &token), 0) << std::string(l, l + wcslen(l));

    // A quote inside the path would end the quoted program name early, so formatting is refused.
    EXPECT_FALSE(format_probe_command_line(line, 400, L"C:\\x\"y\\Lornvale.exe", 1));
    // 20 characters cannot hold the path alone; the buffer is left empty, not with a cut command
    // line.
    EXPECT_FALSE(format_probe_command_line(line, 20, L"C:\\Games\\Lornvale\\Lornvale.exe", 1));
    EXPECT_EQ(line[0], L'\0');
}

TEST(ProbeReport, NoUsableAnswerMeansSoftware)
{
    wchar_t reason[reason_chars];
    // A null report stands for a probe without a usable answer.
    EXPECT_EQ(choose_renderer(nullptr, reason), 0);
    EXPECT_EQ(std::wstring(reason), L"the Vulkan check failed");
}
