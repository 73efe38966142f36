// Widget tests on the emulated text screen: input as a user gives it (the mouse
// reports and keys of scripted_input.h, through the terminal decoder), one pass
// at a time, and the screen read back as pictures of characters and of colours.
#pragma once
#include "common/gui_gen.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "common/mouseasm.h"
#include "common/screen.h"
#include "pc/bios/bios_keyboard.h"
#include "pc/bios/interrupts.h"
#include "pc/host/cp437.h"
#include "pc/host/host.h"
#include "pc/hw/text_screen.h"
#include "pc/rtl/conio.h"
#include "support/scripted_input.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::test::force_headless_host();
        pc::bios_keyboard::clear();
        pc::test::set_mouse_present(true);
        MouseButtonCount = 0;
        mouse.installed = static_cast<int16_t>(mouse_init());
        mouse.window(0, 0, 319, 199);  // as the object's construction sets it
        mouse.event = MOUSE_EVENT_NONE;
        keyboard.key_char = keyboard.key_code = 0;
        pattern();
    }

    // Every cell its own character and colour, so a cell put back wrongly shows.
    static void pattern()
    {
        for (int i = 0; i < 2000; ++i) {
            textvga_ptr[i * 2] = static_cast<uint8_t>('a' + i % 26);
            textvga_ptr[i * 2 + 1] = static_cast<uint8_t>(0x70 + i % 7);
        }
    }
    static std::vector<uint8_t> screen() { return {textvga_ptr, textvga_ptr + 4000}; }

    // Input waiting for the program now, all at once.
    static void give(const script &input) { pc::test::terminal_input(input.joined().c_str()); }
    // Input that comes piece by piece, one at each of the program's waits.
    static void queue(const script &input)
    {
        for (const std::string &piece : input)
            pc::test::queue_input(piece.c_str());
    }

    // One pass of a program's loop.
    static GUI_RETURN pass(WINDOW_TYPE &window)
    {
        keyboard.check();
        mouse.check(0);
        return window.event_loop();
    }

    // The characters of a rectangle, one UTF-8 string a row, of the screen or of
    // one taken before (screen()).
    static std::vector<std::string> rows(int column, int row, int width, int height, const uint8_t *cells = textvga_ptr)
    {
        std::vector<std::string> out;
        for (int r = row; r < row + height; ++r) {
            std::string line;
            for (int c = column; c < column + width; ++c) {
                char utf8[8];
                char *end = pc::host::put_cp437_utf8(cells[((r - 1) * 80 + c - 1) * 2], utf8);
                line.append(utf8, end);
            }
            out.push_back(line);
        }
        return out;
    }
    // The colours of a rectangle, one letter a cell from the legend ('?' for others).
    static std::vector<std::string> colours(int column, int row, int width, int height,
                                            const std::map<char, uint8_t> &legend, const uint8_t *cells = textvga_ptr)
    {
        std::vector<std::string> out;
        for (int r = row; r < row + height; ++r) {
            std::string line;
            for (int c = column; c < column + width; ++c) {
                char letter = '?';
                for (const auto &[l, a] : legend)
                    if (a == cells[((r - 1) * 80 + c - 1) * 2 + 1])
                        letter = l;
                line += letter;
            }
            out.push_back(line);
        }
        return out;
    }
    static uint8_t character(int column, int row) { return textvga_ptr[((column - 1) + (row - 1) * 80) * 2]; }
    static uint8_t attribute(int column, int row) { return textvga_ptr[((column - 1) + (row - 1) * 80) * 2 + 1]; }
    static bool cursor_shown_at(int column, int row)
    {
        const pc::text::cursor_state &c = pc::text::cursor();
        return !c.hidden() && c.column == column - 1 && c.row == row - 1;
    }
};

// A widget that reports what it is told to and counts what the window asks of it.
struct probe_widget : BASE_GUI {
    int check_result = GUI_IDLE, keys_result = GUI_IDLE;
    int checks = 0, keys = 0, gained = 0, lost = 0;
    probe_widget() { gui_type = GUI_TYPE_BUTTON; }
    int check() override { return ++checks, check_result; }
    int process_keys() override { return ++keys, keys_result; }
    void got_focus() override { ++gained; }
    void lost_focus() override { ++lost; }
    int move(int nx, int ny) override { return x = static_cast<int16_t>(nx), y = static_cast<int16_t>(ny), 1; }
};

}  // namespace testing_support
