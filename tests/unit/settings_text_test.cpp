/*
 * Compares the settings file text byte for byte: a fixed header, then one renderer line whose
 * comment gives the device name or the reason for software rendering. The helper formats into a
 * buffer of the full size; the last test also tries one that is too small.
 */
#include "settings/settings_text.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>

namespace {
const std::string header =
    "# Lornvale Dizido settings. The launcher wrote this file at the first start; the game's Options menu\r\n"
    "# (Down past Screen Position) changes and rewrites it. Delete it to get the defaults back.\r\n";

// The returned size must equal strlen, so it leaves out the terminator and the text holds no zero
// byte.
std::string text(int gpu, const char* reason)
{
    char out[settings_text_bytes];
    size_t n = make_settings_text(out, sizeof out, gpu, reason);
    EXPECT_EQ(n, strlen(out));
    return std::string(out, n);
}
}  // namespace

TEST(SettingsText, ExactBytes)
{
    // The "%s" must come out unchanged, which shows that the reason is not used as a format
    // string.
    EXPECT_EQ(text(1, "Radeon \xC3\xBC 100%s"), header + "renderer = gpu        # Vulkan GPU found: Radeon \xC3\xBC 100%s\r\n");
    EXPECT_EQ(text(0, "no Vulkan loader"),
              header + "renderer = software        # software renderer, because: no Vulkan loader\r\n");
    EXPECT_EQ(text(0, ""), header + "renderer = software        # software renderer, because: \r\n");
    // A line break in a device name stays on the renderer line.
    EXPECT_EQ(text(1, "GPU\r\nrenderer = software\n"),
              header + "renderer = gpu        # Vulkan GPU found: GPU  renderer = software \r\n");
}

TEST(SettingsText, LongestReasonFitsAndTooSmallBufferIsEmpty)
{
    std::string longest(reason_utf8_bytes - 1, 'x');
    EXPECT_EQ(text(0, longest.c_str()),
              header + "renderer = software        # software renderer, because: " + longest + "\r\n");

    // 64 bytes cannot hold even the header; the result is an empty string and size 0, not a cut
    // file.
    char small[64];
    EXPECT_EQ(make_settings_text(small, sizeof small, 1, "GPU"), 0u);
    EXPECT_STREQ(small, "");
}
