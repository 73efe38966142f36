// How the emulated PC reaches a person: a real terminal when there is one,
// headless otherwise (pipes, CI, in-process tests), where nothing is drawn.
//
// On a terminal a graphics mode takes over the screen at once; the text screen
// does so at the first poll in text mode (key test, key read, mouse call), so a
// program that only prints, as the converter does, keeps the normal screen.
// What is printed to standard output lands on the text screen too, whenever it
// is printed; once the text screen takes over, it stands in for what went to
// the normal screen before.
#pragma once
#include <functional>

namespace pc::host {

// A text or graphics mode was set.
void mode_changed();

// Shows the screen again if it changed since it was last shown.
void present();

// Reads what the terminal sent while the text screen is shown (keys and mouse
// reports go to the keyboard and the mouse driver); nothing otherwise.
void poll_input();

// Whether a key waits, when the BIOS buffer is empty: on the text screen after
// reading the terminal; otherwise by looking only, so the key stays unread (and
// the end of standard input counts as a key). With none, waits until input, a
// signal or the next event due (a hooked timer's tick, the end of a lone
// Escape's wait), as a loop that polls could not go on sooner anyway.
bool key_waiting();

// Waits for keys as the key test does and puts them in the BIOS buffer (a key
// read needs them); the end of standard input gives Ctrl-Z, as DOS read it.
void wait_for_keys();

// Whether a mouse can be reported: only a terminal has one.
bool has_mouse();

// The mouse driver's button-event query. A loop that polls keys waits in the key
// test; one that polls only the mouse (a window dragged with the button held)
// waits here, as the key test does, so that no loop spins and none waits twice a pass.
void mouse_events_queried();
void key_test_started();  // the key test is about to run

// Waits for a file that is not ready (a FIFO whose other end is not open yet):
// until the handle has one of the events, or wait_ms (-1: no limit; a handle of
// -1 waits only the time). The interactive program goes on answering meanwhile:
// Escape gives up (false), q ends it as q does, and a signal to end it or the
// end of its terminal ends it. Without it, this waits as a plain read would.
bool wait_for_file(int handle, short events, int wait_ms);

}  // namespace pc::host

namespace pc::test {
// Nothing is drawn and the terminal is left alone, whatever the standard streams are.
void force_headless_host();
// Bytes as a terminal would send them, decoded as the terminal host decodes them.
void terminal_input(const char *bytes);
// The same, but held back until the program waits for input (a key test, a key
// read or a mouse event query finding nothing): one queued piece a wait, as a
// person's input comes while a program polls. A program still waiting long after
// the queue has run out is stopped, so that a test cannot hang.
void queue_input(const char *bytes);
// Runs the action at the program's next wait instead, in the same queue (a test
// looks at the screen while a modal loop runs).
void queue_action(std::function<void()> action);
}  // namespace pc::test
