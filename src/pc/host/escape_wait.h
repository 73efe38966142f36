// How long a lone Escape byte waits for the rest of a key: the bytes of one key
// may come apart in time over a slow link (ssh), and an arrow read as Escape
// and "[B" would close a dialog. ESCDELAY (milliseconds), as curses programs
// take it, sets it; 100 by default.
#pragma once

namespace pc::host {

constexpr int default_escape_wait_ms = 100;

// The wait ESCDELAY gives, or the default where it is unset or no number from
// 0 to 10,000.
int escape_wait_from(const char *setting);

// The wait for this run (ESCDELAY read once).
int escape_wait_ms();

}  // namespace pc::host
