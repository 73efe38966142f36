#include "common/gui_gen.h"

#include "common/fileutil.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "pc/dos/dos_directory.h"
#include "pc/dos/dos_drives.h"
#include "pc/dos/dos_find.h"
#include "pc/rtl/conio.h"
#include "pc/rtl/rtl_errors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

FILEDIAG_TYPE::~FILEDIAG_TYPE()
{
    destroy();
    delete ok_button;
    delete cancel_button;
    delete window;
    delete file_list;
    delete drive_list;
    delete name_field;
}

void FILEDIAG_TYPE::destroy()
{
    if (drive_list)
        drive_list->destroy();
    if (file_list)
        file_list->destroy();
}

int FILEDIAG_TYPE::move(int new_x, int new_y)
{
    int moved = window->move(new_x, new_y);
    x = window->x;
    y = window->y;
    return moved;
}

void FILEDIAG_TYPE::find_drives()
{
    if (!drive_list)
        return;
    drive_list->destroy();
    int current = pc::getdisk();
    int drives = pc::setdisk(current);
    for (int d = 0; d < drives; ++d) {
        pc::setdisk(d);
        if (pc::getdisk() == d) {
            char entry[3] = {static_cast<char>('A' + d), ':', 0};
            drive_list->add_tail(entry);
        }
    }
    pc::setdisk(current);
    drive_list->top = drive_list->select = 0;
}

void FILEDIAG_TYPE::find_files(const char *pattern)
{
    if (!file_list)
        return;
    file_list->destroy();
    // A list counts its entries in 16 bits. The parent entry and the directories
    // always show; the files fill the room that is left.
    constexpr int room = INT16_MAX - 2;
    int32_t left_out = 0;  // for the log: the dialog has no place to say it
    pc::ffblk found;
    for (int done = pc::findfirst("*.*", &found, pc::FA_DIREC); !done; done = pc::findnext(&found)) {
        if (found.ff_attrib != pc::FA_DIREC || !std::strcmp(found.ff_name, ".") || !std::strcmp(found.ff_name, ".."))
            continue;
        if (file_list->items.count() >= room) {
            ++left_out;
            continue;
        }
        char entry[sizeof found.ff_name + 1] = "\\";
        std::strcat(entry, found.ff_name);
        for (char &c : entry)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        file_list->add_head(entry);
    }
    // The files in byte order of their small-letter names, as a sorted insertion
    // would place them, without its cost in a large directory. The search gives
    // them in the order of their capitals, which is this one unless a name holds
    // one of the few characters between the two alphabets: they go straight into
    // the list while that order holds, and a name out of it takes those listed
    // back to be sorted with the rest. Where memory runs short, those gathered
    // so far are shown.
    using file_name = std::array<char, sizeof found.ff_name>;
    file_name *files = nullptr;
    size_t count = 0, capacity = 0;
    bool full = false;
    auto room_for = [&](size_t wanted) {
        if (wanted <= capacity || full)
            return !full;
        size_t more = capacity ? capacity : 256;
        while (more < wanted)
            more *= 2;
        auto *grown = static_cast<file_name *>(std::realloc(files, more * sizeof(file_name)));
        if (grown) {
            files = grown;
            capacity = more;
        }
        full = !grown;
        return !full;
    };
    bool in_order = true;
    int listed = 0;  // files in the list
    file_name last{};
    for (int done = pc::findfirst(pattern, &found, 0); !done; done = pc::findnext(&found)) {
        file_name name;
        std::memcpy(name.data(), found.ff_name, name.size());
        name.back() = 0;
        for (char &c : name)
            if (c >= 'A' && c <= 'Z')  // DOS names are plain ASCII
                c = static_cast<char>(c + 32);
        if (in_order && listed > 0 && std::strcmp(name.data(), last.data()) < 0) {
            in_order = false;
            // Those beyond the room were after all those listed: they stay out.
            if (room_for(static_cast<size_t>(listed) + 1)) {
                DBLENTRY *entry = file_list->items.tail;
                for (int i = listed - 1; i >= 0; --i, entry = entry->prev) {
                    file_name &back = files[i];
                    back.fill(0);
                    std::strncpy(back.data(), reinterpret_cast<const char *>(entry->body), back.size() - 1);
                }
                count = static_cast<size_t>(listed);
                DBLENTRY *current = file_list->items.current;  // a directory's, if any
                for (; listed > 0; --listed) {
                    file_list->items.current = file_list->items.tail;
                    file_list->items.delete_entry();
                }
                if (file_list->items.head)
                    file_list->items.current = current;
            }
        }
        if (in_order) {
            last = name;
            if (file_list->items.count() < room) {
                file_list->add_tail(name.data());
                ++listed;
            } else {
                ++left_out;
            }
            continue;
        }
        if (room_for(count + 1))
            files[count++] = name;
        else
            ++left_out;  // and so on to the search's end, which lets its listing go
    }
    auto before = [](const file_name &a, const file_name &b) { return std::strcmp(a.data(), b.data()) < 0; };
    std::sort(files, files + count, before);
    size_t added = 0;
    for (; added < count && file_list->items.count() < room; ++added)
        file_list->add_tail(files[added].data());
    left_out += static_cast<int32_t>(count - added);
    std::free(files);
    if (left_out > 0)
        write_log_entry(
            "File dialog: %ld %s of '%s' not listed, past the %d a list holds; type a name or a "
            "pattern to reach them",
            static_cast<long>(left_out), left_out == 1 ? "entry" : "entries", pattern, INT16_MAX - 1);
    file_list->select = -1;
    file_list->top = 0;
    file_list->add_head("\\..");
}

namespace {

constexpr int directory_cells = 25;

// The current directory, or nothing when it cannot be named.
void read_directory(char (&directory)[pc::max_directory_length + 1])
{
    if (!pc::getcwd(directory, sizeof directory))
        directory[0] = 0;
}

bool blank(const char *text)
{
    for (; text && *text; ++text)
        if (*text != ' ')
            return false;
    return true;
}

// One showing of the dialog: the directory it is in, what of it is on the
// screen, and what the user's choices make of it.
class dialog_run {
public:
    explicit dialog_run(FILEDIAG_TYPE &dialog) : d(dialog) { read_directory(directory); }

    // Until the user accepts a name (1) or cancels (0).
    int loop();

    char directory[pc::max_directory_length + 1];

private:
    void show_directory();
    void list_again(const char *files);
    bool list_typed(const char *typed);
    int react(const GUI_RETURN &r);
    void change_drive(const char *text);
    int take_name(const char *text);
    void follow_selection();
    bool enter(const char *folder);
    void tell_why_not(const char *folder);

    FILEDIAG_TYPE &d;
    bool directory_shown = false;
    int shown_select = -1;
};

int dialog_run::loop()
{
    shown_select = d.file_list->select;
    int result = -1;
    while (result < 0) {
        if (!directory_shown)
            show_directory();
        mouse.get_pos();  // before the events, as in the other dialogs
        mouse.get_event(0);
        keyboard.check();
        result = react(d.window->event_loop());
        if (result < 0)
            follow_selection();
        if (keyboard.get_esc_state())
            result = 0;
    }
    return result;
}

// Within the window: a directory too long for its line shows its end.
void dialog_run::show_directory()
{
    std::string line = directory;
    if (line.size() > directory_cells)
        line = "..." + line.substr(line.size() - (directory_cells - 3));
    int column = pc::wherex(), row = pc::wherey();
    mouse.hide();
    pc::textcolor(vga::cyan);
    pc::textbackground(d.window->back_color);
    pc::gotoxy(d.window->x + 2, d.window->y + 3);
    pc::cprintf(" %-*s ", d.window->width - 5, line.c_str());
    pc::gotoxy(column, row);
    mouse.show();
    directory_shown = true;
}

void dialog_run::list_again(const char *files)
{
    d.find_files(files);
    d.file_list->draw();
    shown_select = d.file_list->select;
    read_directory(directory);
    directory_shown = false;
}

// A typed text with a directory lists its pattern there, and that is where a
// name is chosen; false when that directory cannot be entered.
bool dialog_run::list_typed(const char *typed)
{
    const char *cut = std::strrchr(typed, '\\');
    if (const char *slash = std::strrchr(typed, '/'); slash && (!cut || slash > cut))
        cut = slash;
    if (!cut) {
        list_again(typed);
        return true;
    }
    std::string where(typed, static_cast<size_t>(cut - typed));
    if (where.empty() || where.back() == ':')
        where += *cut;  // the root: "\*.raw", "C:\*.raw"
    if (!enter(where.c_str()))
        return false;
    list_again(cut + 1);
    return true;
}

// What one pass of the window's loop brought: 0 or 1 closes the dialog.
int dialog_run::react(const GUI_RETURN &r)
{
    const char *text = d.name_field->text ? d.name_field->text : "";
    if (r.code != GUI_DONE)
        return -1;
    if (r.index == d.cancel_index)
        return 0;
    if (r.index == d.drive_index) {
        change_drive(text);
        return -1;
    }
    if (r.index == d.ok_index || r.index == d.name_index || r.index == d.file_index)
        return take_name(text);
    return -1;
}

void dialog_run::change_drive(const char *text)
{
    const char *drive = d.drive_list->get_name();
    if (drive)
        pc::setdisk(std::toupper(static_cast<unsigned char>(drive[0])) - 'A');
    const char *typed = blank(text) ? "*.*" : text;
    if (!list_typed(typed))
        list_again(typed);
}

// What the name field's text means when it is accepted: a pattern is listed,
// a directory entered, and anything else is the chosen name (1).
int dialog_run::take_name(const char *text)
{
    if (std::strchr(text, '?') || std::strchr(text, '*')) {
        list_typed(text);
        d.name_field->draw();
    } else if (text[0] == '\\') {
        if (enter(text + 1))
            list_again("*.*");
        d.name_field->draw();
    } else if (!blank(text)) {
        if (pc::chdir(text) != 0) {
            if (errno == ENOENT)
                return 1;  // no directory: the chosen name
            tell_why_not(text);
            d.name_field->draw();
            return -1;
        }
        list_again("*.*");
        d.name_field->draw();
    } else {
        d.name_field->draw();  // nothing to accept
    }
    return -1;
}

// A folder that is there but cannot be entered says why; one that is not
// there says nothing (the list may be older than the folder).
bool dialog_run::enter(const char *folder)
{
    if (pc::chdir(folder) == 0)
        return true;
    if (errno != ENOENT)
        tell_why_not(folder);
    return false;
}

void dialog_run::tell_why_not(const char *folder)
{
    int error = errno;
    if (error == ENAMETOOLONG) {
        char reason[48];
        std::snprintf(reason, sizeof reason, "its path would be longer than %d characters", pc::max_directory_length);
        d.tell_why_not(folder, reason);
    } else {
        d.tell_why_not(folder, pc::strerror(error));
    }
}

// The selection moved, by the mouse or by the keys: the name follows it.
void dialog_run::follow_selection()
{
    if (d.file_list->select == shown_select)
        return;
    shown_select = d.file_list->select;
    if (const char *entry = d.file_list->get_name())
        d.name_field->change_text(entry);
    d.name_field->draw();
}

}  // namespace

int FILEDIAG_TYPE::open(char *name, const char *pattern, char *path, const int at_x, const int at_y)
{
    // The directory itself, for one whose DOS name is too long to be given back.
    int held_directory = pc::hold_directory();
    char saved_directory[pc::max_directory_length + 1];
    read_directory(saved_directory);
    int saved_drive = pc::getdisk();

    window->release_back();
    window->visible = 0;
    move(at_x, at_y);
    window->visible = 1;

    char first_name[102] = "";
    if (name)
        std::strncat(first_name, name, 101);
    name_field->change_text(first_name);

    if (path && *path) {
        pc::chdir(path);
        if (path[1] == ':')
            pc::setdisk(std::toupper(static_cast<unsigned char>(path[0])) - 'A');
    }
    dialog_run run(*this);
    // No list may still be drawn as focused from an earlier showing.
    window->focus = -1;
    file_list->has_focus = drive_list->has_focus = 0;

    find_drives();
    find_files(pattern ? pattern : "*.*");
    window->get_back();
    window->draw();

    int result = run.loop();

    window->change_focus(-1);
    window->put_back();
    pc::setdisk(saved_drive);
    if (pc::return_to_directory(held_directory) != 0 && saved_directory[0])
        pc::chdir(saved_directory);
    if (result == 1) {
        if (name)
            std::strcpy(name, name_field->text);  // at most 15 characters
        if (path)
            std::strcpy(path, run.directory);
    }
    destroy();
    return result;
}
