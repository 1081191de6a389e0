// The Unicode bidirectional algorithm for the tests under Wine: Debian's
// python3-pyfribidi, run as the Unix program it is (Wine starts those too;
// their exit status does not come through, so the answer comes in a file).
#pragma once
#include <gtest/gtest.h>
#include <string>

namespace e2e {

// The visual order of each line of text (a paragraph each), in a paragraph
// of the given direction; empty when the algorithm could not be run.
std::wstring visual(const std::wstring& text, bool rtl);

// Whether text, read right to left, shows value as a left-to-right line of
// its own would.
::testing::AssertionResult keeps_order(const std::wstring& text, const std::wstring& value);

}  // namespace e2e
