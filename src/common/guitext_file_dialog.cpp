/*
 * Builds the text-mode file dialog from separately made widgets and runs it for a single call. The
 * constructor hands each widget to the window, which places it and returns the index kept for it,
 * and file_window then sets the wording and opens the dialog centred.
 */
#include "common/guitext.h"

#include "common/guitext_parts.h"
#include "common/vga_colours.h"

using guitext::make_part;

namespace {
constexpr int window_width = 30, window_height = 18;
}

// The parts start at 1, 1 and get their real place from window->open, whose offsets count from the
// window's corner: 3, 2 puts the name field at 4, 3. Tab follows the order of these calls.
FILE_TEXT::FILE_TEXT()
{
    // clang-format off
    window = make_part<WINDOW_TEXT>("FILE_TEXT - window", 1, 1, window_width, window_height, "Load", 1, 1, vga::blue, vga::white, vga::white, vga::yellow);
    name_field = make_part<TEXT_FIELD_TEXT>("FILE_TEXT - name_field", 1, 1, 16, nullptr, vga::yellow, vga::blue, vga::light_grey, vga::black);
    ok_button = make_part<BUTTON_TEXT>("FILE_TEXT - ok_button", 1, 1, 8, 1, 0, "Ok", nullptr, vga::black, vga::red, vga::cyan);
    cancel_button = make_part<BUTTON_TEXT>("FILE_TEXT - cancel_button", 1, 1, 8, 1, 0, "Cancel", nullptr, vga::black, vga::red, vga::cyan);
    file_list = make_part<LIST_TEXT>("FILE_TEXT - file_list", 1, 1, 15, 10, 10);
    drive_list = make_part<LIST_TEXT>("FILE_TEXT - drive_list", 1, 1, 5, 5, 5);
    // clang-format on
    name_index = static_cast<int16_t>(window->open(3, 2, name_field));
    ok_index = static_cast<int16_t>(window->open(19, 5, ok_button));
    cancel_index = static_cast<int16_t>(window->open(19, 7, cancel_button));
    file_index = static_cast<int16_t>(window->open(2, 6, file_list));
    drive_index = static_cast<int16_t>(window->open(21, 11, drive_list));
}

void FILE_TEXT::tell_why_not(const char *folder, const char *reason)
{
    // Passed as arguments, so a percent sign in a folder name is not read as a format.
    error_window("Directory Error", "Could not enter %s, %s", folder, reason);
}

int file_window(char *name, const char *pattern, char *path, const char *title, const char *caption)
{
    FILE_TEXT dialog;
    dialog.window->change_title(title);
    dialog.ok_button->change_text(caption);
    // An 80 x 25 screen gives column 25 and row 3.
    return dialog.open(name, pattern, path, (get_screenwidth() - window_width) / 2,
                       (get_screenheight() - window_height) / 2);
}
