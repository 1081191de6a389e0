/*
 * Checks how a version text is trimmed and how a stamp file's text is matched against the line
 * expected for that version.
 */
#include "core/version_rules.h"
#include <gtest/gtest.h>
#include <string>

TEST(VersionRules, Trimming)
{
    // Spaces and line ends are taken off the end, but a tab is not: "0.1 \t\n" loses the line feed
    // and stops at the tab, which also keeps the space before it.
    struct { std::string bytes; std::string version; } cases[] = {
        {"0.1\r\n", "0.1"},
        {"0.1 \t\n", "0.1 \t"},
        {"0.1\n0.2\n", "0.1\n0.2"},
        {"", ""},
        {"\r\n \n", ""},
        {"\xEF\xBB\xBF" "0.1\n", "\xEF\xBB\xBF" "0.1"},   // a byte-order mark stays
        {std::string("0.1\0junk", 8), "0.1"},            // the text ends at a zero byte
        {std::string("0.1 \0\n", 6), "0.1"},
        {" 0.1", " 0.1"},                                  // nothing is removed at the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // trim_version returns a length and the bytes are not changed, so the version is the first
        // part of the same buffer.
        EXPECT_EQ(std::string(c.bytes.data(), trim_version(c.bytes.data(), c.bytes.size())), c.version);
    }
}

TEST(VersionRules, StampMatching)
{
    char expected[expected_stamp_bytes];
    make_expected_stamp(expected, "0.1");
    EXPECT_STREQ(expected, "release=0.1");
    struct { const char* stamp; int current; } cases[] = {
        {"release=0.1\n", 1},
        {"release=0.1\r\n", 1},
        {"release=0.1\rrest", 1},
        {"release=0.1\nbuilt=today\n", 1},
        {"release=0.1", 0},
        {"release=0.10\n", 0},
        {"release=0.1 \n", 0},
        {"Release=0.1\n", 0},
        {"\xEF\xBB\xBFrelease=0.1\n", 0},
        {"\nrelease=0.1\n", 0},
        {"release = 0.1\n", 0},
        {"release=0.", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        // The stamp must begin with the expected text and go on with a CR or LF at once. That
        // tells "0.1" from "0.10", and a stamp without a line end does not count.
        EXPECT_EQ(stamp_matches(c.stamp, expected), c.current);
    }
}

TEST(VersionRules, EmptyOrUnconvertibleVersion)
{
    char expected[expected_stamp_bytes];
    // A null version gives the same stamp as an empty one, and it matches only a stamp whose
    // version is empty.
    make_expected_stamp(expected, nullptr);
    EXPECT_STREQ(expected, "release=");
    EXPECT_EQ(stamp_matches("release=\n", expected), 1);
    EXPECT_EQ(stamp_matches("release=0.1\n", expected), 0);
    make_expected_stamp(expected, "");
    EXPECT_STREQ(expected, "release=");
}
