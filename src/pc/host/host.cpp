#include "pc/host/host.h"

#include "pc/host/picture.h"
#include "pc/host/terminal.h"
#include "pc/video_card.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace pc::host {
namespace {

constexpr int key_wait_ms = 10;  // a polling loop should not spin the host's CPU

struct choice {
    bool draw;       // standard output is a terminal we may take over
    bool raw_keys;   // standard input is a terminal
};

bool headless_forced = false;

choice chosen()
{
    static const choice found = [] {
        const char *setting = std::getenv("ZORPC_HOST");
        bool headless = setting && !std::strcmp(setting, "headless");
        return choice{!headless && terminal::is_output_terminal(), !headless && terminal::is_input_terminal()};
    }();
    return headless_forced ? choice{false, false} : found;
}

}  // namespace

void mode_changed()
{
    if (!chosen().draw)
        return;
    if (card::current_mode()) {
        terminal::enter_fullscreen();
        picture::forget();
    } else {
        terminal::leave_fullscreen();
    }
}

void present()
{
    if (!chosen().draw)
        return;
    const vbe_mode *mode = card::current_mode();
    if (!mode)
        return;
    bool resized = terminal::take_resized();
    if (resized)
        terminal::write_out("\x1b[2J", 4);
    picture::show(*mode, card::memory(), resized);
}

bool key_available()
{
    if (chosen().raw_keys)
        terminal::raw_input();
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&input, 1, 0);
    if (ready == 0)
        ready = ::poll(&input, 1, key_wait_ms);
    // End of input and a closed or broken input count as a key.
    return ready > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
}

}  // namespace pc::host

namespace pc::test {
void force_headless_host() { host::headless_forced = true; }
}
