// How the emulated PC reaches a person: a real terminal when there is one,
// headless otherwise (pipes, CI, in-process tests), where nothing is drawn.
#pragma once

namespace pc::host {

// A text or graphics mode was set: a graphics mode takes over a terminal's
// screen, a text mode gives it back.
void mode_changed();

// Shows video memory again if it changed since it was last shown.
void present();

// Whether a key waits, without taking it. On a terminal the input is raw, so
// one key counts; otherwise standard input answers, and its end counts as a key
// so that a script never hangs. Waits a few milliseconds when there is none.
bool key_available();

}  // namespace pc::host

namespace pc::test {
// Nothing is drawn and the terminal is left alone, whatever the standard streams are.
void force_headless_host();
}
