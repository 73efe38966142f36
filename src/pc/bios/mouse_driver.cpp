/*
 * Holds one mouse's state between two sides. The host reports moves, buttons and wheel notches
 * through moved_to and button, and the program reads and sets the same state through the registers
 * of int33. A user routine is not called when an event happens: the event is queued with a
 * snapshot of the state, and deliver_events makes the calls later. Position changes from either
 * side are clamped to the current ranges.
 */
#include "pc/bios/mouse_driver.h"

#include <algorithm>
#include <vector>

namespace pc::mouse_driver {
namespace {

struct button_log {
    uint16_t count = 0;
    int16_t x = 0, y = 0;
};

struct pending_event {
    uint16_t mask;  // the user-routine event bits
    uint16_t buttons;
    int16_t x, y;
};

struct driver_state {
    bool loaded = false;
    int16_t x = 320, y = 100;
    int16_t min_x = 0, max_x = 639, min_y = 0, max_y = 199;
    uint16_t buttons = 0;
    int cursor_level = -1;  // shown at 0, as drivers count hides
    // Until the mouse reports, the position is the driver's own, where the
    // terminal's pointer is not: a cursor drawn there would be a second one.
    bool heard = false;
    button_log presses[3], releases[3];
    uint16_t mickeys_x = 8, mickeys_y = 16;
    bool wheel_api = false;  // 11h asked for it: 03h then gives the wheel's notches in BH
    int8_t wheel = 0;        // notches since 03h last told them, down (toward the user) positive
    uint16_t user_mask = 0;
    far_routine user_routine = nullptr;
    std::vector<pending_event> events;
};

// Kept outside driver_state, so neither a reset nor load() sets it back and a caller can compare
// two readings across them.
uint32_t reported = 0;

driver_state &state()
{
    static driver_state s;
    return s;
}

void clamp_position()
{
    driver_state &s = state();
    s.x = std::clamp(s.x, s.min_x, s.max_x);
    s.y = std::clamp(s.y, s.min_y, s.max_y);
}

// Puts everything but the loaded flag back to its default: ranges, counters, user routine, queued
// events and the wheel extension. The heard flag goes too, so the cursor stays hidden until the
// host reports again. The answer is FFFFh for an installed driver, and three buttons.
void reset(regs &r)
{
    driver_state &s = state();
    bool loaded = s.loaded;
    s = driver_state{};
    s.loaded = loaded;
    r.ax = 0xFFFF;
    r.bx = 3;
}

void report_button(regs &r, button_log (&log)[3])
{
    driver_state &s = state();
    // A button number past 2 is answered as button 0.
    int which = r.bx < 3 ? r.bx : 0;
    button_log &entry = log[which];
    r.ax = s.buttons;
    r.bx = entry.count;
    r.cx = static_cast<uint16_t>(entry.x);
    r.dx = static_cast<uint16_t>(entry.y);
    // A read that finds a count of zero is not a report, so a program that merely polls does not
    // advance the counter.
    if (entry.count)
        ++reported;
    // Just the count is cleared: a later read gives 0 with the position of the last press or
    // release still in CX and DX.
    entry.count = 0;
}

void range(int16_t a, int16_t b, int16_t &low, int16_t &high)
{
    // The bounds may come in either order. Sorting them keeps low <= high, which std::clamp
    // requires, and since low and high refer to the state's own fields the clamp below already
    // uses the new range.
    low = std::min(a, b);
    high = std::max(a, b);
    clamp_position();
}

// Must be called after the state is updated, since the event copies buttons and position as they
// are now. Without a routine, or with its mask bit clear, the event is dropped.
void queue_event(uint16_t mask)
{
    driver_state &s = state();
    if (s.user_routine && (s.user_mask & mask))
        s.events.push_back({mask, s.buttons, s.x, s.y});
}

}  // namespace

bool present() { return state().loaded; }

void load(bool loaded)
{
    state() = driver_state{};
    state().loaded = loaded;
}

void int33(regs &r)
{
    driver_state &s = state();
    switch (r.ax) {
    case 0x00: reset(r); break;
    case 0x01:
        // Shows stop at 0 but hides keep counting: two hides from 0 give -2, and it takes two
        // shows to bring the cursor back.
        if (s.cursor_level < 0)
            ++s.cursor_level;
        break;
    case 0x02: --s.cursor_level; break;
    case 0x03:
        r.bx = s.buttons;
        r.cx = static_cast<uint16_t>(s.x);
        r.dx = static_cast<uint16_t>(s.y);
        if (s.wheel_api && s.wheel) {
            // The cast to an unsigned byte keeps the sign inside BH: one notch up (-1) with the
            // left button held gives BX = FF01h.
            r.bx = static_cast<uint16_t>(r.bx | static_cast<uint8_t>(s.wheel) << 8);
            s.wheel = 0;
            ++reported;
        }
        break;
    case 0x04:
        s.x = static_cast<int16_t>(r.cx);
        s.y = static_cast<int16_t>(r.dx);
        clamp_position();
        break;
    case 0x05: report_button(r, s.presses); break;
    case 0x06: report_button(r, s.releases); break;
    case 0x07: range(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx), s.min_x, s.max_x); break;
    case 0x08: range(static_cast<int16_t>(r.cx), static_cast<int16_t>(r.dx), s.min_y, s.max_y); break;
    case 0x0C:
        s.user_mask = r.cx;
        s.user_routine = r.es_dx;
        // Events queued under the previous routine or mask are not passed to the new one.
        s.events.clear();
        break;
    case 0x0F:
        s.mickeys_x = r.cx;
        s.mickeys_y = r.dx;
        break;
    case 0x11:  // the wheel extension: its signature, and a wheel
        s.wheel_api = true;
        r.ax = 0x574D;
        r.bx = 0;
        r.cx = 1;
        break;
    default: break;
    }
}

void moved_to(int column, int row)
{
    driver_state &s = state();
    if (!s.loaded)
        return;
    s.heard = true;
    int16_t old_x = s.x, old_y = s.y;
    // Cell 1 is pixel 0 and cell 80 is pixel 632, the left edge of the cell.
    s.x = static_cast<int16_t>((column - 1) * 8);
    s.y = static_cast<int16_t>((row - 1) * 8);
    clamp_position();
    // Compared after clamping, so a move that ends at the same limit of the range raises no event.
    if (s.x != old_x || s.y != old_y)
        queue_event(0x01);
}

void button(int which, bool down)
{
    driver_state &s = state();
    if (!s.loaded || which < 0 || which > 4)
        return;
    s.heard = true;
    // Wheel notches have no release and are dropped until the program has asked for the extension.
    // They add up, up as -1 and down as +1, and stop at the limits of the signed byte.
    if (which > 2) {
        if (down && s.wheel_api)
            s.wheel = static_cast<int8_t>(std::clamp(s.wheel + (which == 3 ? -1 : 1), -128, 127));
        return;
    }
    uint16_t bit = static_cast<uint16_t>(1 << which);
    // A report that repeats the known state is ignored, so the counters and events stand for real
    // changes.
    if (down == ((s.buttons & bit) != 0))
        return;
    s.buttons = static_cast<uint16_t>(down ? s.buttons | bit : s.buttons & ~bit);
    button_log &log = down ? s.presses[which] : s.releases[which];
    ++log.count;
    log.x = s.x;
    log.y = s.y;
    // Event bits: 1 moved, 2/4 left down/up, 8/16 right, 32/64 middle.
    static const uint16_t event_bits[3][2] = {{4, 2}, {16, 8}, {64, 32}};
    queue_event(event_bits[which][down ? 1 : 0]);
}

void deliver_events()
{
    driver_state &s = state();
    std::vector<pending_event> due;
    // The queue is emptied before any call, so the routine may itself call int33 and clear it, and
    // events queued meanwhile wait for the next delivery.
    due.swap(s.events);
    for (const pending_event &e : due) {
        // Looked at before each call, as an earlier one may have removed the routine.
        if (!s.user_routine)
            break;
        regs r;
        r.ax = e.mask;
        r.bx = e.buttons;
        r.cx = static_cast<uint16_t>(e.x);
        r.dx = static_cast<uint16_t>(e.y);
        s.user_routine(r);
    }
}

uint32_t events_reported() { return reported; }

bool cursor_shown(int &column, int &row)
{
    // The cell is filled in even when the answer is false.
    const driver_state &s = state();
    column = s.x / 8;
    row = s.y / 8;
    return s.loaded && s.cursor_level >= 0 && s.heard;
}

}  // namespace pc::mouse_driver
