// printable_name: what of a name may reach a terminal as it is.
#include "common/fileutil.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintableName, ControlsAreEscapedAndCharactersKept)
{
    // clang-format off
    struct {
        std::string name, shown;
    } cases[] = {
        {"PIC001.RAW", "PIC001.RAW"},
        {"C:\\HOME\\My Shots\\x1b.raw", "C:\\HOME\\My Shots\\x1b.raw"},  // a backslash is no control
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\x1b]0;t\x07", "\\x1B]0;t\\x07"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7F"},
        {"Café – ✓ 𝄞", "Café – ✓ 𝄞"},           // UTF-8 of two, three and four bytes
        {"\xc2\x9b" "1m", "\\xC2\\x9B1m"},       // CSI as a UTF-8 C1 control
        {"\x9b" "1m", "\\x9B1m"},                 // CSI as a lone byte
        {"latin \xe9t\xe9", "latin \xe9t\xe9"},   // stray bytes that are no control stay
        {"\xc1\x81", "\xc1\\x81"},                // an overlong "A" is no character
        {"\xe0\x82\x9b", "\xe0\\x82\\x9B"},       // nor an overlong CSI
        {"\xed\xa0\x80", "\xed\xa0\\x80"},        // nor a surrogate
        {"cut \xe2\x80", "cut \xe2\\x80"},        // nor a sequence cut short
    };
    // clang-format on
    for (const auto &c : cases)
        EXPECT_EQ(printable_name(c.name), c.shown) << c.name;
}

TEST(PrintableName, ControlsListedAsKeptStay) { EXPECT_EQ(printable_name("a\nb\tc", "\n"), "a\nb\\tc"); }

}  // namespace
