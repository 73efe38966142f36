// ZORRAW: converts a RAW screenshot to a PCX file and/or shows it, from the command line.
#include "common/author.h"
#include "common/fileutil.h"
#include "common/genutil.h"
#include "commonsv/svga.h"
#include "converter/zorpic.h"
#include "pc/dos/dos_files.h"
#include "pc/dos/dos_long_names.h"
#include "pc/rtl/conio.h"
#include "pc/rtl/farheap.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

char *raw_filename = nullptr;
char *pcx_filename = nullptr;

void exit_program()
{
    if (vesa_mode)
        clear_vmode_info();
    pc::farfree(raw_filename);
    pc::farfree(pcx_filename);
    raw_filename = nullptr;
    pcx_filename = nullptr;
}

void init()
{
    open_log_file("zorraw.log");
    std::atexit(exit_program);
}

void display_help()
{
    if (vesa_mode)
        set_text_mode();
    std::printf("\n");
    std::printf("ZORRAW %s: RAW to PCX Conversion Utility for Zorvanis(tm)\n", "v0.11 - 1998");
    std::printf("   Created by Quillan - %s\n\n", author_contact);
    std::printf("   Syntax:  ZORRAW <RAW File> [/c] [/d] [/p:PCX File]\n");
    std::printf("       <RAW File> ..... The RAW filename you wish to convert or display. The\n");
    std::printf("                        RAW extension is not required.\n");
    std::printf("       /c ............. Converts the RAW file to a PCX (defaults to NO).\n");
    std::printf("       /d ............. Display the RAW file to the screen (defaults to NO).\n");
    std::printf("       /p:PCX File .... Optionally specify the PCX file to convert the RAW\n");
    std::printf("                        file to.  The /C parmeter is assumed here.\n\n");
    std::printf("   Examples:\n");
    std::printf("       ZORRAW pic001 /c      (convert PIC001.RAW to PIC001.PCX, no display)\n");
    std::printf("       ZORRAW pic001.raw /d  (display the RAW file with no conversion)\n");
    std::printf("       ZORRAW pic001 /p:temp (convert RAW file to TEMP.PCX, no display)\n\n");
    std::printf(" Please send comments, bug reports and suggestions to the author.\n\n");
}

// Shows the picture until a key is pressed; 0 when it could not be shown. The
// key is left for whatever runs next.
int display_action(ZOR_RAW &raw)
{
    if (!init_vesa())
        return 0;
    if (!raw.display(nullptr)) {
        set_text_mode();
        std::printf("\nError: Could not display image '%s' (%s)!\n", printable_name(raw_filename).c_str(),
                    zorpic_err_msg[zorpic_err_code]);
        return 0;
    }
    while (!pc::kbhit()) {
    }
    set_text_mode();
    return 1;
}

void lower_case(char *text)
{
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text + ('a' - 'A'));
}

// A copy of name with `extension` added when the name has no dot. An argument may
// be far longer than 16 bits count, so the copy is sized in host terms.
char *name_with_extension(const char *name, const char *extension)
{
    bool add = !std::strstr(name, extension) && !std::strchr(name, '.');
    return create_ptr_cat(name, add ? extension : "", nullptr);
}

const char *last_component(const char *name)
{
    const char *last = name;
    for (const char *c = name; *c; ++c)
        if (*c == '\\' || *c == '/' || (c == name + 1 && *c == ':'))
            last = c + 1;
    return last;
}

void name_after_long_name(char *&pcx_name);

// A name is found as typed, though it goes on in lower case: where it has no
// extension, with the one it is given, in the case of its last letter.
void note_typed(const char *name, const char *extension)
{
    if (std::strchr(name, '.')) {
        pc::dos_typed_spelling(name);
        return;
    }
    std::string with = std::string(name) + "." + extension;
    size_t last = with.find_last_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", with.size() - 5);
    if (last != std::string::npos && with[last] <= 'Z')
        for (size_t i = with.size() - 3; i < with.size(); ++i)
            with[i] = static_cast<char>(with[i] - ('a' - 'A'));
    pc::dos_typed_spelling(with.c_str());
}

bool pcx_name_given = false;  // by "/p:", not derived from a RAW name

void take_pcx_name(const char *name)
{
    pc::farfree(pcx_filename);
    pcx_filename = name_with_extension(name, ".pcx");
    pcx_name_given = true;
}

void take_raw_name(const char *name)
{
    pc::farfree(raw_filename);
    raw_filename = name_with_extension(name, ".raw");
    size_t length = std::strlen(raw_filename);
    // A derived name follows the RAW name in effect: with several names (a shell
    // pattern), the picture must not be written under another picture's name.
    if (!pcx_name_given) {
        pc::farfree(pcx_filename);
        pcx_filename = nullptr;
    }
    // Names of one or two characters ("." or "a.") have nothing to swap for "pcx";
    // they get no PCX name, and converting them asks for "/p:".
    if (!pcx_filename && length >= 3) {
        pcx_filename = create_ptr(raw_filename, nullptr);
        std::memcpy(pcx_filename + length - 3, "pcx", 3);
        name_after_long_name(pcx_filename);
    }
}

// A RAW reached through its alias ("screen~1.raw") names its PCX after its own long
// name: the alias with "pcx" in place of "raw" may be another picture's.
void name_after_long_name(char *&pcx_name)
{
    // Only an alias (every one has a tilde) or a name ending in a dot ("LOWER." is
    // LOWER) can stand for a long name of other characters than its own.
    const char *given = last_component(raw_filename);
    size_t length = std::strlen(given);
    if (!std::strchr(given, '~') && (length == 0 || given[length - 1] != '.'))
        return;
    char long_name[pc::max_long_path];
    if (pc::get_long_name(raw_filename, long_name, sizeof long_name) != 0)
        return;
    const char *own = last_component(long_name);
    std::string derived(raw_filename, static_cast<size_t>(given - raw_filename));
    derived += own;
    lower_case(derived.data());
    if (derived == raw_filename || derived.size() < 3)
        return;
    derived.replace(derived.size() - 3, 3, "pcx");
    pcx_name = create_ptr(derived.c_str(), pcx_name);
}

// A line on standard error. What standard output holds goes out first, so that
// with both on one file ("2>&1") a line stands after the one it explains.
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...)
{
    std::fflush(stdout);
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

// A failure's file and the system's reason, on a line of its own, so that a
// script's log tells a missing RAW from a folder it cannot write.
void tell_why()
{
    if (*zorpic_err_detail())
        say("zorraw: %s\n", zorpic_err_detail());
}

// A RAW of another size than one picture converts all the same; this says what
// the PCX will hold.
void warn_of_size(const char *name, int32_t size)
{
    constexpr int32_t picture = 640 * 3 * 480;
    if (size < 0 || size == picture)
        return;
    int32_t lines = size / 1920 + (size % 1920 != 0);
    say("zorraw: '%s' is %ld byte%s, not %ld: the PCX will hold %ld line%s of 480, %s\n", printable_name(name).c_str(),
        static_cast<long>(size), size == 1 ? "" : "s", static_cast<long>(picture), static_cast<long>(lines),
        lines == 1 ? "" : "s", lines < 480 ? "which most readers refuse" : "of which readers show the first 480");
}

// Of several RAW names (a shell's "*.raw") only the last counts: the others are
// named, so that a user who meant them all learns it from this run.
void tell_left_out(const std::vector<std::string> &left_out, bool display, bool convert)
{
    std::string names;
    for (const std::string &name : left_out) {
        if (name == raw_filename)
            continue;
        names += names.empty() ? "'" : ", '";
        names += printable_name(name) + "'";
    }
    if (names.empty())
        return;
    const char *doing = !convert ? "showing" : display ? "showing or converting" : "converting";
    say("zorraw: one picture a run: not %s %s (the README's \"Converting a folder\" has a loop for all)\n", doing,
        names.c_str());
}

// "/p:" with no name writes ".pcx", which a plain ls does not list.
void tell_if_hidden(const char *pcx_name)
{
    const char *last = last_component(pcx_name);
    if (last[0] == '.')
        say("zorraw: '%s' begins with a dot: a hidden file, listed by ls -a\n", printable_name(pcx_name).c_str());
}

// --help, -h and --version are Linux's own: they answer before the log is
// opened and leave none. An argument with "?" before them keeps the DOS way,
// which logs.
bool answered_at_once(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        // A copy: the names keep the letters typed until they are noted.
        std::string arg = argv[i];
        lower_case(arg.data());
        if (arg.find('?') != std::string::npos)
            return false;
        if (arg == "--help" || arg == "-h") {
            display_help();
            return true;
        }
        if (arg == "--version") {
            std::printf("ZORRAW %s\n", "v0.11 - 1998");
            return true;
        }
    }
    return false;
}

// A conversion killed outright (SIGKILL) leaves its temporary file; the next
// one beside it removes it, and says so.
void tell_stale_removed(const char *pcx_name, int count)
{
    say("zorraw: removed %d temporary file%s (ZR*.TMP) left beside '%s' by %s\n", count, count == 1 ? "" : "s",
        printable_name(pcx_name).c_str(), count == 1 ? "a conversion that was killed" : "conversions that were killed");
}

}  // namespace

int main(int argc, char *argv[])
{
    if (answered_at_once(argc, argv))
        return 1;
    ZOR_RAW raw;
    init();

    bool display = false, convert = false, menu = false;
    std::vector<std::string> left_out;
    for (int i = 1; i < argc; ++i) {
        char *arg = argv[i];
        if (arg[0] == '/' && (arg[1] == 'p' || arg[1] == 'P') && arg[2] == ':')
            note_typed(arg + 3, "pcx");
        else if (arg[0] != '/' || std::strchr(arg + 1, '/'))
            note_typed(arg, "raw");
        lower_case(arg);
        if (!std::strcmp(arg, "/v") || !std::strcmp(arg, "/d")) {
            display = true;
        } else if (!std::strcmp(arg, "/menu")) {
            menu = true;
        } else if (std::strchr(arg, '?')) {
            display_help();
            return 1;
        } else if (!std::strcmp(arg, "/c")) {
            convert = true;
        } else if (!std::strncmp(arg, "/p:", 3)) {
            take_pcx_name(arg + 3);
            convert = true;
        } else if (arg[0] == '/' && !std::strchr(arg + 1, '/')) {
            // unknown switches are ignored; "/home/me/pic001" is a file
        } else {
            if (raw_filename)
                left_out.emplace_back(raw_filename);
            take_raw_name(arg);
        }
    }

    if (argc < 2) {
        display_help();
        return 1;
    }
    if (menu)
        return 1;
    if (!raw_filename || (!display && !convert)) {
        std::printf("\nNothing to do!\n");
        return 0;
    }
    raw.set_filename(raw_filename);
    tell_left_out(left_out, display, convert);

    if (display && !display_action(raw)) {
        tell_why();
        return 0;
    }

    if (convert) {
        std::printf("\nConverting file '%s' to PCX file '%s'\n", printable_name(raw_filename).c_str(),
                    printable_name(pcx_filename ? pcx_filename : "").c_str());
        raw.on_size = warn_of_size;
        raw.on_stale_removed = tell_stale_removed;
        if (!raw.write_pcx(pcx_filename)) {
            std::printf("   Error: Could not convert file to PCX (%s)!\n", zorpic_err_msg[zorpic_err_code]);
            tell_why();
            return 0;
        }
        std::printf("   Conversion Successful\n");
        tell_if_hidden(pcx_filename);
    }
    return 1;
}
