// Comparing the bytes of spectrum files in a way that says what differs:
// the first header field or channel, by name, with both values, instead of
// kilobytes of escaped bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Passes when `actual` equals `expected` byte for byte; otherwise names the
// sizes and the first place they differ, read as a spectrum file (a header
// field, or channel i with both values; anything else by its offset).
::testing::AssertionResult SameFileBytes(const std::string& expected, const std::string& actual);

// Where two byte strings first differ, in those words; empty when equal.
std::string FirstDifference(const std::string& expected, const std::string& actual);
