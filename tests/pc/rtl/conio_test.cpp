#include "pc/rtl/conio.h"

#include "pc/bios/bios_keyboard.h"
#include "pc/bios/keyboard_controller.h"
#include "pc/host/host.h"
#include "pc/hw/text_screen.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string row_text(int row)  // from 1
{
    std::string text;
    for (int column = 0; column < 80; ++column)
        text += static_cast<char>(pc::text::cells()[((row - 1) * 80 + column) * 2]);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

class Console : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::test::force_headless_host();
        pc::bios_keyboard::clear();
        pc::textmode(pc::C80);
    }
};

TEST_F(Console, OutputWrapsAndScrolls)
{
    pc::textattr(0x1E);
    pc::gotoxy(78, 1);
    pc::cputs("abcd");
    EXPECT_EQ(row_text(1).substr(77), "abc");
    EXPECT_EQ(row_text(2), "d");
    EXPECT_EQ(pc::text::cells()[(1 * 80) * 2 + 1], 0x1E);
    EXPECT_EQ(pc::wherex(), 2);
    EXPECT_EQ(pc::wherey(), 2);

    pc::cputs("\n");  // down only, as the console library does
    EXPECT_EQ(pc::wherex(), 2);
    pc::cputs("\rline\r\n");
    EXPECT_EQ(row_text(3), "line");
    pc::gotoxy(1, 25);
    pc::cprintf("last %d", 25);
    pc::cputs("\r\n");
    EXPECT_EQ(row_text(24), "last 25");  // scrolled up by one
    EXPECT_EQ(row_text(2), "line");
    EXPECT_EQ(row_text(25), "");
    EXPECT_EQ(pc::text::cells()[(24 * 80) * 2 + 1], 0x1E);  // the new line has the current colours
}

TEST_F(Console, CursorAndCells)
{
    pc::gotoxy(10, 5);
    EXPECT_EQ(pc::wherex(), 10);
    pc::gotoxy(81, 5);  // outside the window: ignored
    pc::gotoxy(5, 0);
    EXPECT_EQ(pc::wherex(), 10);
    EXPECT_EQ(pc::wherey(), 5);
    pc::textcolor(15 | 0x80);  // the blink bit goes with the foreground
    pc::textbackground(4);
    pc::putch('Z');
    uint8_t cell[2];
    ASSERT_EQ(pc::gettext(10, 5, 10, 5, cell), 1);
    EXPECT_EQ(cell[0], 'Z');
    EXPECT_EQ(cell[1], 0xCF);
    EXPECT_EQ(pc::gettext(0, 5, 10, 5, cell), 0);
    pc::text_info info;
    pc::gettextinfo(info);
    EXPECT_EQ(info.screenwidth, 80);
    EXPECT_EQ(info.screenheight, 25);
    EXPECT_EQ(info.attribute, 0xCF);
    pc::set_cursor_type(pc::NOCURSOR);
    EXPECT_TRUE(pc::text::cursor().hidden());
    pc::set_cursor_type(pc::NORMALCURSOR);
    EXPECT_FALSE(pc::text::cursor().hidden());
    pc::clrscr();
    EXPECT_EQ(row_text(5), "");
    EXPECT_EQ(pc::wherex(), 1);
}

// Column 80 is the screen's last, where the cursor can stand: a character
// written there fills it, and only then does the cursor go to the next line.
TEST_F(Console, TheCursorStandsInColumnEighty)
{
    pc::gotoxy(80, 25);
    EXPECT_EQ(pc::wherex(), 80);
    EXPECT_EQ(pc::wherey(), 25);
    EXPECT_EQ(pc::text::cursor().column, 79);
    pc::text_info info;
    pc::gettextinfo(info);
    EXPECT_EQ(info.curx, 80);
    pc::gotoxy(79, 24);
    pc::putch('y');
    EXPECT_EQ(pc::wherex(), 80);
    EXPECT_EQ(pc::wherey(), 24);
    pc::putch('z');
    EXPECT_EQ(row_text(24).substr(78), "yz");
    EXPECT_EQ(pc::wherex(), 1);
    EXPECT_EQ(pc::wherey(), 25);
}

TEST_F(Console, KeysComeAsDosDeliversThem)
{
    EXPECT_EQ(pc::kbhit(), 0);
    pc::test::terminal_input("a\x1b[A\x1bOP\r");
    EXPECT_NE(pc::kbhit(), 0);
    EXPECT_NE(pc::kbhit(), 0);  // looking does not take the key
    EXPECT_EQ(pc::getch(), 'a');
    EXPECT_EQ(pc::getch(), 0);
    EXPECT_NE(pc::kbhit(), 0);  // the second byte waits
    EXPECT_EQ(pc::getch(), 72);
    EXPECT_EQ(pc::getch(), 0);
    EXPECT_EQ(pc::getch(), 59);
    EXPECT_EQ(pc::getch(), 13);
    EXPECT_EQ(pc::kbhit(), 0);

    // Alpha is E0h in code page 437: a character, unless a grey key's code comes with it.
    pc::test::terminal_input(
        "\xce\xb1"
        "b");
    EXPECT_EQ(pc::getch(), 0xE0);
    EXPECT_EQ(pc::getch(), 'b');
    pc::bios_keyboard::store(0x48E0);  // the grey Up, as the enhanced keyboard stores it
    EXPECT_EQ(pc::getch(), 0);
    EXPECT_EQ(pc::getch(), 0x48);
}

// The buffer holds fifteen keys; the keys after them wait in the keyboard and
// come in their order as the program reads, instead of being lost.
TEST_F(Console, KeysBeyondTheFifteenTheBufferHoldsWaitTheirTurn)
{
    pc::test::terminal_input("abcdefghijklmnopqrstuvwxyz");
    pc::keyboard_controller::deliver();
    EXPECT_TRUE(pc::bios_keyboard::full());
    std::string got;
    while (pc::kbhit())
        got += static_cast<char>(pc::getch());
    EXPECT_EQ(got, "abcdefghijklmnopqrstuvwxyz");
}

}  // namespace
