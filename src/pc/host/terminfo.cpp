#include "pc/host/terminfo.h"

#include <cstdlib>
#include <term.h>
#include <unistd.h>

namespace pc::terminfo {
namespace {

std::string string_of(const char *name)
{
    char *value = ::tigetstr(name);
    // -1 (cancelled or not a string) and null both mean none.
    return value && value != reinterpret_cast<char *>(-1) ? std::string(value) : std::string();
}

}  // namespace

capabilities read(const char *type)
{
    capabilities found;
    if (!type && !std::getenv("TERM"))
        return found;
    int error = 0;
    // An output that is no terminal still names the entry; the entry is all we read.
    if (::setupterm(type, STDOUT_FILENO, &error) != 0)
        return found;
    found.known = true;
    found.addressable = !string_of("cup").empty();
    int colours = ::tigetnum("colors");
    found.colours = colours > 0 ? colours : 0;
    found.line_drawing = string_of("acsc");
    found.enter_line_drawing = string_of("smacs");
    found.leave_line_drawing = string_of("rmacs");
    found.start_line_drawing = string_of("enacs");
    if (found.enter_line_drawing.empty() || found.leave_line_drawing.empty())
        found.line_drawing.clear();
    ::del_curterm(cur_term);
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
