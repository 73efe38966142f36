// The user's terminal while the emulated PC uses it: the alternate screen, raw
// input, and putting everything back on every way out (exit, the usual
// termination signals, a crash).
#pragma once
#include <csignal>
#include <cstddef>
#include <string>

namespace pc::terminal {

struct size {
    int columns = 80, rows = 24;
    int cell_width = 0, cell_height = 0;  // pixels, 0 when the terminal does not say
};

bool is_output_terminal();
bool is_input_terminal();

void enter_fullscreen();  // alternate screen, hidden cursor, no autowrap
void leave_fullscreen();

// Unechoed, one key at a time; the keys stay unread until someone reads them.
// Full raw input, for reading keys, also passes Enter as CR and Ctrl-S, Ctrl-Q
// and Ctrl-V as keys; without it, a key only looked at reaches the next program
// as the terminal would have given it.
void raw_input(bool full);

// Mouse reports (SGR, any motion) on or off while full-screen.
void mouse_reports(bool on);

// Asks whether the terminal has the kitty keyboard protocol (the answer comes as input).
void query_keyboard_protocol();
// Turns on its release reports, every key as a sequence, with the text it types;
// put back on every way out.
void report_key_releases();

// Run once at a normal exit, after the terminal is back to normal.
void at_normal_exit(void (*routine)());

// From now on Ctrl-C, SIGTERM, SIGHUP and the other signals that end a program
// by default (but for a crash and SIGPIPE) only ask the program to end, which it
// does at its next poll through its own exit, so its exit handlers run (a second
// one ends it at once). The signal asked for, or 0; once asked for, the next
// signal is no longer deferred.
void defer_termination();
int termination_requested();

// Ctrl-Z: the terminal is put back before the program stops. When it goes on
// (SIGCONT, whatever stopped it), or the stop does not happen (the system drops
// it where no job-control shell is above the program), hold_terminal sets it up
// again.
void suspend();

// Ctrl-Z held back while it lives. The main flow changes the terminal with it,
// so that a stop never cuts a sequence in two nor comes between a change and
// its note, and waits for input and reads it with it: a stop between the two
// would have the read find the terminal cooked.
class stops_held {
public:
    stops_held();
    ~stops_held();
    stops_held(const stops_held &) = delete;
    stops_held &operator=(const stops_held &) = delete;

private:
    sigset_t before_;
};

// Every signal the main flow takes: all but those of a fault. A wait for input
// lets each of them wake it (the ending ones are deferred to the next poll),
// and every other thread blocks them all, or the main flow would sleep through
// them.
sigset_t main_flow_signals();

// Run by the main flow before it uses the terminal it took (every poll). In the
// background the program stops (SIGTTOU) until fg continues it, as careful
// full-screen programs do; once in front again, the terminal is put back in the
// program's modes and the next frame draws everything. False while the terminal
// is not the program's to use (still in the background, or gone).
bool hold_terminal();

// The terminal has hung up: nothing more is written to it or set on it.
void lost();
// Whether the terminal on standard input has hung up. A read of nothing from
// one that has not (a Ctrl-D typed while it was cooked) is no sign that it is
// gone.
bool input_hung_up();

// The terminal answered the query (its device attributes, the last answer due).
// An answer still due when the terminal goes back is read first, briefly, so
// that the shell never gets it as typing.
void answer_received();
// What was typed while those answers were read (before a stop, say), for the next read.
std::string take_typed_meanwhile();

// A key that a key test only looked at stays for whatever reads next, as under
// DOS, unless it is a control key or a key sequence, which would act on the
// shell at once (Ctrl-D would end it): that one is taken. Where the system lets
// no program give input back, everything stays.
void take_control_key();

size window_size();
bool take_resized();  // true once after each change of the window's size
// Looks without taking: a resize, or an end asked for, that no one has taken yet
// (a wait for input must not start then).
bool resize_pending();
bool termination_pending();
// A continue the main flow has yet to set the terminal up again for.
bool continue_pending();

// Once an end is asked for, what the terminal does not take within a moment
// (its reader paused) is dropped: the end never waits for it.
void write_out(const char *data, size_t size);

// Whether the terminal says it shows 24-bit colour (COLORTERM).
bool truecolor();

}  // namespace pc::terminal
