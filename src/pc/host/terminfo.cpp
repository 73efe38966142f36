#include "pc/host/terminfo.h"

#include <cstdlib>
#include <dlfcn.h>
#include <term.h>
#include <unistd.h>

namespace pc::terminfo {
namespace {

// Opened when a terminal is first looked at, not linked: a conversion, which
// draws nothing, loads no library for it at start-up.
struct tinfo_library {
    decltype(&::setupterm) setupterm = nullptr;
    decltype(&::tigetstr) tigetstr = nullptr;
    decltype(&::tigetnum) tigetnum = nullptr;
    decltype(&::del_curterm) del_curterm = nullptr;
    TERMINAL **cur_term = nullptr;
    bool loaded = false;
};

const tinfo_library &tinfo()
{
    static const tinfo_library library = [] {
        tinfo_library lib;
        void *handle = ::dlopen("libtinfo.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return lib;
        lib.setupterm = reinterpret_cast<decltype(lib.setupterm)>(::dlsym(handle, "setupterm"));
        lib.tigetstr = reinterpret_cast<decltype(lib.tigetstr)>(::dlsym(handle, "tigetstr"));
        lib.tigetnum = reinterpret_cast<decltype(lib.tigetnum)>(::dlsym(handle, "tigetnum"));
        lib.del_curterm = reinterpret_cast<decltype(lib.del_curterm)>(::dlsym(handle, "del_curterm"));
        lib.cur_term = static_cast<TERMINAL **>(::dlsym(handle, "cur_term"));
        lib.loaded = lib.setupterm && lib.tigetstr && lib.tigetnum && lib.del_curterm && lib.cur_term;
        return lib;
    }();
    return library;
}

std::string string_of(const tinfo_library &lib, const char *name)
{
    char *value = lib.tigetstr(name);
    // -1 (cancelled or not a string) and null both mean none.
    return value && value != reinterpret_cast<char *>(-1) ? std::string(value) : std::string();
}

}  // namespace

capabilities read(const char *type)
{
    capabilities found;
    if (!type && !std::getenv("TERM"))
        return found;
    const tinfo_library &lib = tinfo();
    if (!lib.loaded) {
        // No terminfo library to ask: taken for the terminal most are.
        found.known = found.addressable = true;
        found.colours = 256;
        return found;
    }
    int error = 0;
    // An output that is no terminal still names the entry; the entry is all we read.
    if (lib.setupterm(type, STDOUT_FILENO, &error) != 0)
        return found;
    found.known = true;
    found.addressable = !string_of(lib, "cup").empty();
    int colours = lib.tigetnum("colors");
    found.colours = colours > 0 ? colours : 0;
    found.line_drawing = string_of(lib, "acsc");
    found.enter_line_drawing = string_of(lib, "smacs");
    found.leave_line_drawing = string_of(lib, "rmacs");
    found.start_line_drawing = string_of(lib, "enacs");
    if (found.enter_line_drawing.empty() || found.leave_line_drawing.empty())
        found.line_drawing.clear();
    lib.del_curterm(*lib.cur_term);
    return found;
}

const capabilities &found()
{
    static const capabilities terminal = read(nullptr);
    return terminal;
}

palette colours_for(const capabilities &terminal, bool truecolor)
{
    if (truecolor)
        return palette::direct;
    return terminal.colours >= 256 ? palette::cube : palette::sixteen;
}

std::string unfit_reason(const capabilities &terminal, const char *type)
{
    if (!type || !*type)
        return "TERM is not set";
    if (!terminal.known)
        return "TERM=" + std::string(type) + " is a terminal type unknown here (no terminfo entry)";
    if (!terminal.addressable)
        return "TERM=" + std::string(type) + " cannot place the cursor";
    return "";
}

}  // namespace pc::terminfo
