/*
 * Calls the string, character, arithmetic and text-screen helpers with small inputs and compares
 * the results exactly. The editing helpers change the caller's array in place, so they are given
 * local buffers and never a literal. The last test depends on shared state instead: it puts the
 * text screen into a known mode and attribute, then reads both back through the query helpers.
 */
#include "common/genutil.h"

#include "pc/rtl/conio.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(StringHelpers, InsertAndDeleteCharacters)
{
    // clang-format off
    struct {
        // A position equal to the length appends when adding, so 3 in "abc" gives "abcd"; 4 and -1
        // are out of range and leave the text as it was.
        const char *text;
        int16_t pos;
        const char *after_add, *after_del;
    } cases[] = {
        {"abc", 0, "dabc", "bc"}, {"abc", 1, "adbc", "ac"}, {"abc", 3, "abcd", "abc"},
        {"abc", 4, "abc", "abc"}, {"abc", -1, "abc", "abc"}, {"", 0, "d", ""},
    };
    // clang-format on
    for (const auto &c : cases) {
        char buffer[16];
        std::strcpy(buffer, c.text);
        chradd(buffer, c.pos, 'd');
        EXPECT_STREQ(buffer, c.after_add) << c.text << " " << c.pos;
        // Filled again because chradd has already changed the buffer, and the deletion must start
        // from the same text.
        std::strcpy(buffer, c.text);
        chrdel(buffer, c.pos);
        EXPECT_STREQ(buffer, c.after_del) << c.text << " " << c.pos;
    }
    char buffer[8] = "ab";
    chrcat(buffer, 'c');
    EXPECT_STREQ(buffer, "abc");
}

TEST(StringHelpers, StrippingAndWords)
{
    char text[] = "  a b \t ";
    // lstrip moves no characters. It returns a pointer past the two leading spaces, which is why
    // rstrip on the same array still shows them.
    EXPECT_EQ(lstrip(text), text + 2);
    EXPECT_STREQ(rstrip(text), "  a b");
    char blanks[] = " \t ";
    EXPECT_STREQ(lstrip(blanks), "");
    EXPECT_EQ(lstrip(nullptr), nullptr);
    EXPECT_EQ(rstrip(nullptr), nullptr);
    char words[] = "hello  wORLD\tx y";
    EXPECT_STREQ(strprop(words), "Hello  WORLD\tx Y");
    char trailing[] = "end ";
    EXPECT_STREQ(strprop(trailing), "End ");
    EXPECT_EQ(strprop(nullptr), nullptr);
}

TEST(StringHelpers, BytesAndSearch)
{
    // Seven x's and the terminator fill the array. The fourth byte must still be x after three are
    // copied, which shows that no terminator is added.
    char out[8] = "xxxxxxx";
    strcpy_b(out, "a\0b", 3);
    EXPECT_EQ(std::string(out, 4), std::string("a\0bx", 4));
    strcpy_b(out, "zz", 0);
    EXPECT_EQ(out[0], 'a');

    EXPECT_EQ(strstr_b("aab", "ab", 3, 2, 0), 1);
    EXPECT_EQ(strstr_b("aab", "ab", 3, 2, 2), -1);
    // The search starts at offset 2, so it passes over the zero at 1, and the result counts from
    // the start of the buffer.
    EXPECT_EQ(strstr_b("a\0b\0", "\0", 4, 1, 2), 3);
    EXPECT_EQ(strstr_b("abc", "c", 3, 1, 0), 2);

    char hex[5];
    int_to_hex(0x4142, hex);
    EXPECT_EQ(std::string(hex, 3), std::string("\x42\x41\0", 3));
    long_to_hex(0x01020304, hex);
    EXPECT_EQ(std::string(hex, 5), std::string("\x04\x03\x02\x01\0", 5));
}

TEST(StringHelpers, CharacterClassesAndArithmetic)
{
    EXPECT_TRUE(iscomment(';') && iscomment('#') && !iscomment('/'));
    EXPECT_TRUE(isprintable(' ') && isprintable('~') && !isprintable('\x1f') && !isprintable('\x7f'));
    for (unsigned char c : std::string(".,;:?!()[]-'`\" "))
        EXPECT_TRUE(ispunctuation(c)) << c;
    EXPECT_TRUE(ispunctuation(252) && ispunctuation(255));
    EXPECT_FALSE(ispunctuation('a') || ispunctuation(0) || ispunctuation(251) || ispunctuation('/'));
    // The far edge lies outside: a box at 5 of size 1 holds 5 but not 6, and one at -2 of size 3
    // ends at 0.
    EXPECT_EQ(iscontained(5, 5, 5, 5, 1, 1), 1);
    EXPECT_EQ(iscontained(6, 5, 5, 5, 1, 1), 0);
    EXPECT_EQ(iscontained(-1, 0, -2, -2, 3, 3), 1);
    EXPECT_EQ(range(10, 2, 12), 1);
    EXPECT_EQ(range(10, 2, 13), 0);
    EXPECT_EQ(range(10, 2, 8), 1);
    EXPECT_EQ(maximum(40000, 3), 40000);
    EXPECT_EQ(sign(-7), -1);
    EXPECT_EQ(sign(0), 0);
    EXPECT_EQ(sign(3), 1);
    int16_t a = 3, b = -9;
    swap(a, b);
    EXPECT_EQ(a, -9);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(pow2(0), 1);
    EXPECT_EQ(pow2(-3), 1);
    EXPECT_EQ(pow2(14), 16384);
    // 2 to the 15th is 32768, which wraps to -32768 in 16 bits; powl2 has the wider result.
    EXPECT_EQ(pow2(15), -32768);
    EXPECT_EQ(powl2(30), 1073741824);
    EXPECT_EQ(powl2(16), 65536);
}

TEST(StringHelpers, TextBlocks)
{
    // A trailing newline opens another line, so "ab\n" is 2 high, while an empty text has no line
    // at all.
    struct {
        const char *text;
        int16_t width, height;
    } cases[] = {
        {"ab\ncde\nf", 3, 3}, {"ab\n", 2, 2}, {"", 0, 0}, {nullptr, 0, 0}, {"\n\n", 0, 3}, {"one line", 8, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(w_strlen(c.text), c.width) << (c.text ? c.text : "null");
        EXPECT_EQ(w_strhgt(c.text), c.height) << (c.text ? c.text : "null");
    }
}

TEST(StringHelpers, ScreenQueries)
{
    pc::textmode(pc::C80);
    pc::textattr(0x1E);
    EXPECT_EQ(get_textattr(), 0x1E);
    EXPECT_EQ(get_text_color(), 14);
    EXPECT_EQ(get_back_color(), 1);
    pc::gotoxy(3, 4);
    pc::cputs("Q");
    EXPECT_EQ(get_char_textcolor(3, 4), 14);
    EXPECT_EQ(get_char_backcolor(3, 4), 1);
    EXPECT_EQ(get_screenwidth(), 80);
    EXPECT_EQ(get_screenheight(), 25);
    pc::textmode(pc::C80);
}

}  // namespace
