// ZORRAWM: the interactive RAW converter. One window with Load, Display, Convert
// and Exit, the RAW and PCX names, a file dialog and message boxes.
#include "common/author.h"
#include "common/fileutil.h"
#include "common/guitext.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "common/vga_colours.h"
#include "commonsv/svga.h"
#include "converter/zorpic.h"
#include "pc/dos/dos_directory.h"
#include "pc/dos/dos_long_names.h"
#include "pc/rtl/conio.h"
#include "pc/rtl/farheap.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Measured before any widget takes memory.
uint32_t initial_memory = static_cast<uint32_t>(pc::farcoreleft());

WINDOW_TEXT main_window;
TEXT_FIELD_TEXT file_text;
TEXT_FIELD_TEXT pcx_text;
BUTTON_TEXT load_button;
BUTTON_TEXT display_button;
BUTTON_TEXT convert_button;
BUTTON_TEXT exit_button;
FILE_TEXT file_diag;
int16_t load_index, display_index, convert_index, exit_index;
int16_t file_index, pcx_index;  // for the keys, which do nothing in a text field

void exit_program()
{
    if (vesa_mode)
        clear_vmode_info();
    pc::textcolor(vga::light_grey);
    pc::textbackground(vga::black);
    pc::set_cursor_type(pc::NORMALCURSOR);
    // A failure report is all there is to say what went wrong: the banner follows it.
    if (!bug_reported)
        pc::clrscr();
    std::printf("\nZORRAWM %s: Created by Quillan\n", "v0.10 - February 1998");
    std::printf("     Comments, Bugs, Suggestions Welcome - %s\n\n", author_contact);
    std::printf("   Initial / Final Memory = %ld / %ld bytes\n", static_cast<long>(initial_memory),
                static_cast<long>(pc::farcoreleft()));
    std::printf("   FarHeapCheck() = %d\n\n", pc::farheapcheck());
}

void init()
{
    open_log_file("zorrawm.log");
    std::atexit(exit_program);
    main_window.init(1, 1, 80, 25, "ZorRAWM v0.10", 1, 1, vga::blue, vga::red, vga::white, vga::yellow);
    load_button.init(1, 1, 10, 3, 1, "Load", nullptr, vga::black, vga::red, vga::cyan);
    display_button.init(1, 1, 11, 3, 1, "Display", nullptr, vga::black, vga::red, vga::cyan);
    convert_button.init(1, 1, 11, 3, 1, "Convert", nullptr, vga::black, vga::red, vga::cyan);
    exit_button.init(1, 1, 10, 3, 1, "Exit", nullptr, vga::black, vga::red, vga::cyan);
    file_text.init(1, 1, 24, "Current File:", vga::yellow, vga::blue, vga::light_grey, vga::black);
    pcx_text.init(1, 1, 24, "PCX File:", vga::yellow, vga::blue, vga::light_grey, vga::black);
    file_text.active = 0;
    pcx_text.active = 0;
    load_index = static_cast<int16_t>(main_window.open(10, 20, &load_button));
    display_index = static_cast<int16_t>(main_window.open(25, 20, &display_button));
    convert_index = static_cast<int16_t>(main_window.open(41, 20, &convert_button));
    exit_index = static_cast<int16_t>(main_window.open(57, 20, &exit_button));
    file_index = static_cast<int16_t>(main_window.open(30, 11, &file_text));
    pcx_index = static_cast<int16_t>(main_window.open(30, 13, &pcx_text));
    pc::set_cursor_type(pc::NOCURSOR);
}

// The file where the dialog chose it: its directory joined with the name.
std::string chosen_file(const char *directory, const char *name)
{
    std::string full = directory;
    if (!full.empty() && full.back() != '\\' && full.back() != '/')
        full += '\\';
    return full + name;
}

char *last_component(char *name)
{
    char *last = name;
    for (char *c = name; *c; ++c)
        if (*c == '\\' || *c == '/' || (c == name + 1 && *c == ':'))
            last = c + 1;
    return last;
}

bool same_letters(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The RAW name with its extension, the part from the last dot of its last
// component on, replaced by ".pcx". A RAW chosen by its alias ("screen~1.raw")
// gives its own long name in small letters instead: the alias with ".pcx" may be
// another picture's PCX.
void derive_pcx_name(const char *raw_name, const char *directory, char (&pcx_name)[256])
{
    std::snprintf(pcx_name, sizeof pcx_name, "%s", raw_name);
    char long_name[pc::max_long_path];
    if (pc::get_long_name(chosen_file(directory, raw_name).c_str(), long_name, sizeof long_name) == 0) {
        char *own = last_component(long_name);
        char *given = last_component(pcx_name);
        if (!same_letters(own, given)) {
            for (char *c = own; *c; ++c)
                if (*c >= 'A' && *c <= 'Z')
                    *c = static_cast<char>(*c + ('a' - 'A'));
            // Cut at the buffer's end, as every name here is.
            size_t room = sizeof pcx_name - static_cast<size_t>(given - pcx_name);
            size_t kept = std::min(std::strlen(own), room - 1);
            std::memcpy(given, own, kept);
            given[kept] = 0;
        }
    }
    char *last = last_component(pcx_name);
    if (char *dot = std::strrchr(last, '.'))
        *dot = 0;
    std::strncat(pcx_name, ".pcx", sizeof pcx_name - std::strlen(pcx_name) - 1);
}

// True when a RAW was chosen.
bool load_action(ZOR_RAW &raw, char (&raw_name)[256], char (&pcx_name)[256], char (&directory)[512])
{
    file_diag.ok_button->change_text("Load");
    file_diag.window->change_title("Load RAW");
    if (!file_diag.open(raw_name, "*.raw", directory, 20, 5))
        return false;
    raw.set_filename(chosen_file(directory, raw_name).c_str());
    file_text.change_text(raw_name);
    file_text.draw();
    derive_pcx_name(raw_name, directory, pcx_name);
    pcx_text.change_text(pcx_name);
    pcx_text.draw();
    return true;
}

// A loaded RAW that was renamed or moved since, or whose folder was, is followed
// to where it is now; one removed is named in the box (false), where the box of
// a file that cannot be opened would name none. While its name still leads to a
// file (the same, one written anew under it, a link's), the name is kept.
bool follow_loaded(ZOR_RAW &raw, int &held, char (&raw_name)[256], char (&directory)[512], const char *title,
                   const char *verb)
{
    if (held < 0 || !raw.filename)
        return true;
    if (pc::names_something(raw.filename)) {
        // What the name leads to now is what a later move takes along.
        pc::let_go_of_file(held);
        held = pc::hold_file(raw.filename);
        return true;
    }
    std::string now;
    if (!pc::held_file_name(held, now)) {
        msg_window(title, "Could not %s image, %s is gone", verb, raw_name);
        return false;
    }
    if (same_letters(now.c_str(), raw.filename))
        return true;
    raw.set_filename(now.c_str());
    size_t cut = now.rfind('\\');
    std::string folder = now.substr(0, cut == 2 ? 3 : cut), name = now.substr(cut + 1);
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::snprintf(directory, sizeof directory, "%s", folder.c_str());
    if (!same_letters(name.c_str(), raw_name)) {
        std::snprintf(raw_name, sizeof raw_name, "%s", name.c_str());
        file_text.change_text(raw_name);
        file_text.draw();
    }
    return true;
}

void convert_action(ZOR_RAW &raw, char (&pcx_name)[256], char (&directory)[512])
{
    file_diag.ok_button->change_text("Save");
    file_diag.window->change_title("Convert to PCX");
    // The dialog's field holds only the start of a long name: accepted as it was
    // offered, the name is the whole one.
    std::string offered = pcx_name;
    if (!file_diag.open(pcx_name, "*.pcx", directory, 20, 5))
        return;
    size_t held = file_diag.name_field->width > 1 ? static_cast<size_t>(file_diag.name_field->width - 1) : 0;
    if (offered.size() > held && offered.compare(0, held, pcx_name) == 0 && std::strlen(pcx_name) == held)
        std::snprintf(pcx_name, sizeof pcx_name, "%s", offered.c_str());
    if (!raw.write_pcx(chosen_file(directory, pcx_name).c_str()))
        msg_window("Convert Error", "Could not convert image, %s", zorpic_err_msg[zorpic_err_code]);
    pcx_text.change_text(pcx_name);
    pcx_text.draw();
}

void back_to_the_window()
{
    set_text_mode();
    main_window.draw();
    pc::set_cursor_type(pc::NOCURSOR);
    mouse.show();
}

// True when the picture was shown and a key, still waiting, ended it.
bool display_action(ZOR_RAW &raw)
{
    mouse.hide();
    if (!init_vesa()) {
        msg_window("VESA Error", "VESA mode 640x480x16 failed, %s", verror_msg[verror_code]);
        main_window.draw();  // over the two console lines
        pc::set_cursor_type(pc::NOCURSOR);
        return false;
    }
    if (!raw.display(nullptr)) {
        back_to_the_window();
        msg_window("Display Error", "Could not display image, %s", zorpic_err_msg[zorpic_err_code]);
        return false;
    }
    // Clicks meanwhile are used up; the key stays for the main loop. Those that
    // came in with the key are used up too, or the window would take them.
    while (!keyboard.key_hit())
        mouse.check(0);
    while (mouse.check(0) != MOUSE_EVENT_NONE) {
    }
    back_to_the_window();
    return true;
}

// The keys that stand for the buttons, which answer only the mouse: Alt with the
// button's letter, or the letter alone while no text field has the focus.
int16_t button_of_key()
{
    switch (keyboard.key_code) {
    case key_alt_l: return load_index;
    case key_alt_d: return display_index;
    case key_alt_c: return convert_index;
    case key_alt_x: return exit_index;
    default: break;
    }
    if (main_window.focus == file_index || main_window.focus == pcx_index)
        return -1;
    switch (keyboard.key_char) {
    case 'l': return load_index;
    case 'd': return display_index;
    case 'c': return convert_index;
    default: return -1;
    }
}

}  // namespace

int main(int argc, char *argv[])
{
    // Answered before the log is opened and the terminal taken, in 80 columns.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf(
                "zorrawm: the interactive RAW to PCX converter; no arguments.\n"
                "Keys: Alt+L or l Load, Alt+D or d Display, Alt+C or c Convert,\n"
                "      Alt+X or q Exit, Tab the next part.\n");
            return 1;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("ZORRAWM %s\n", "v0.10 - February 1998");
            return 1;
        }
    }

    GUI_RETURN result;
    ZOR_RAW raw;
    bool done = false;
    // The key that ended the picture counts in the window (q ends the program,
    // Tab moves the focus) but stands for no button: d would show it again at once.
    bool picture_key = false;
    char raw_name[256] = "", pcx_name[256] = "", directory[512] = "";
    int held_raw = -1;  // the loaded RAW, followed where it goes

    init();
    main_window.draw();
    while (!done) {
        keyboard.check();
        mouse.check(0);
        result = main_window.event_loop();
        if (result.code != GUI_DONE && !picture_key) {
            int16_t pressed = button_of_key();
            if (pressed >= 0)
                result = GUI_RETURN{pressed, GUI_TYPE_BUTTON, GUI_DONE, main_window.focus};
        }
        picture_key = false;
        if (result.code == GUI_DONE) {
            if (result.index == exit_index) {
                done = true;
            } else if (result.index == load_index) {
                if (load_action(raw, raw_name, pcx_name, directory)) {
                    pc::let_go_of_file(held_raw);
                    held_raw = pc::hold_file(raw.filename);
                }
            } else if (result.index == convert_index) {
                if (follow_loaded(raw, held_raw, raw_name, directory, "Convert Error", "convert"))
                    convert_action(raw, pcx_name, directory);
            } else if (result.index == display_index) {
                if (follow_loaded(raw, held_raw, raw_name, directory, "Display Error", "display"))
                    picture_key = display_action(raw);
            }
        }
        // The end of the input (none from a terminal) ends it as q does.
        if (keyboard.key_char == 'q' || pc::input_ended())
            done = true;
    }
    pc::set_cursor_type(pc::NORMALCURSOR);
    pc::let_go_of_file(held_raw);
    raw.destroy();
    return 1;
}
