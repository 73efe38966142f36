#include "common/guitext.h"
#include "support/gui_screen.h"

#include <cstring>

using namespace testing_support;
using testing_support::probe_widget;

namespace {

using Window = GuiTest;
using Strings = std::vector<std::string>;

TEST_F(Window, NothingHappensInAnEmptyPassAndChildrenAreNumberedInOrder)
{
    WINDOW_TEXT window(5, 5, 20, 8, "w", 1, 1, 1, 14, 15, 14);
    GUI_RETURN r = pass(window);
    EXPECT_EQ(r.index, -1);
    EXPECT_EQ(r.gui_type, 0);
    EXPECT_EQ(r.code, GUI_IDLE);
    EXPECT_EQ(r.focus, -1);

    probe_widget a, b, c;
    EXPECT_EQ(window.open(1, 1, &a), 0);
    EXPECT_EQ(window.open(2, 3, &b), 1);
    EXPECT_EQ(window.push(&c), 2);
    EXPECT_EQ(window.children, &c);  // newest first
    EXPECT_EQ(b.x, 7);
    EXPECT_EQ(b.y, 8);
    window.destroy();
    EXPECT_EQ(a.next, nullptr);
    EXPECT_EQ(window.num_children, 0);
    EXPECT_EQ(window.open(0, 0, &b), 0);
}

TEST_F(Window, FrameAndTitle)
{
    // clang-format off
    struct {
        const char *title;
        Strings top;
    } cases[] = {
        {nullptr, {"╔════════╗"}},
        {"", {"╔═══  ═══╗"}},
        {"Ab", {"╔══ Ab ══╗"}},
        {"Abcdefgh", {" Abcdefgh "}},      // width - 2: the blanks take the corners
        {"Abcdefghijkl", {"Abcdefghij"}},  // wider than the window: cut to its top row
    };
    // clang-format on
    for (const auto &c : cases) {
        pattern();
        WINDOW_TEXT window(3, 2, 10, 4, c.title, 1, 1, 1, 14, 15, 12);
        window.draw();
        EXPECT_EQ(rows(3, 2, 10, 1), c.top) << (c.title ? c.title : "null");
        EXPECT_EQ(rows(2, 2, 1, 1), Strings{"d"});  // the cells beside the window stay
        EXPECT_EQ(rows(13, 2, 1, 1), Strings{"o"});
    }
    pattern();
    WINDOW_TEXT window(3, 2, 10, 4, "Ab", 1, 1, 1, 14, 15, 12);
    window.draw();
    EXPECT_EQ(rows(3, 2, 10, 4), (Strings{"╔══ Ab ══╗", "║        ║", "║        ║", "╚════════╝"}));
    EXPECT_EQ(colours(3, 2, 10, 4, {{'F', 0x1F}, {'T', 0x1C}}),
              (Strings{"FFFFTTFFFF", "FFFFFFFFFF", "FFFFFFFFFF", "FFFFFFFFFF"}));
}

TEST_F(Window, TabWalksTheFocusAndWraps)
{
    struct {
        int children, focus, after;
    } cases[] = {{3, -1, 0}, {3, 0, 1}, {3, 2, 0}, {0, -1, 0}};
    for (const auto &c : cases) {
        WINDOW_TEXT window(5, 5, 20, 8, nullptr, 1, 1, 1, 14, 15, 14);
        probe_widget widgets[3];
        for (int i = 0; i < c.children; ++i)
            window.open(1, 1, &widgets[i]);
        window.change_focus(c.focus);
        give(key::tab);
        GUI_RETURN r = pass(window);
        EXPECT_EQ(window.focus, c.after) << c.children << " " << c.focus;
        EXPECT_EQ(r.focus, c.after);
    }
}

TEST_F(Window, TabInThePassOfAClickWins)
{
    WINDOW_TEXT window(5, 5, 20, 8, nullptr, 1, 1, 1, 14, 15, 14);
    probe_widget widgets[3];
    for (probe_widget &w : widgets)
        window.open(1, 1, &w);
    window.change_focus(0);
    widgets[2].check_result = GUI_CLICKED;
    give(key::tab);
    GUI_RETURN r = pass(window);
    EXPECT_EQ(r.focus, 1);
    EXPECT_EQ(widgets[2].gained, 0);
    EXPECT_EQ(widgets[1].keys, 1);
}

TEST_F(Window, FocusChangesTellTheChildrenOnce)
{
    WINDOW_TEXT window(5, 5, 20, 8, nullptr, 1, 1, 1, 14, 15, 14);
    probe_widget a, b;
    window.open(1, 1, &a);
    window.open(1, 2, &b);
    window.change_focus(1);
    window.change_focus(1);
    EXPECT_EQ(b.gained, 1);
    EXPECT_EQ(b.lost, 0);
    window.change_focus(0);
    EXPECT_EQ(b.lost, 1);
    EXPECT_EQ(a.gained, 1);
    window.change_focus(7);  // no such child: the focus is parked on nothing
    EXPECT_EQ(window.focus, 7);
    EXPECT_EQ(a.lost, 1);

    // Only the focused child gets keys; Escape from it drops the focus.
    window.change_focus(0);
    a.keys_result = GUI_ESCAPE;
    pass(window);
    EXPECT_EQ(a.keys, 1);
    EXPECT_EQ(b.keys, 0);
    EXPECT_EQ(window.focus, -1);
}

TEST_F(Window, ClicksAndResultsOfChildren)
{
    WINDOW_TEXT window(5, 5, 20, 8, nullptr, 1, 1, 1, 14, 15, 14);
    probe_widget older, newer;
    window.open(1, 1, &older);
    window.open(1, 2, &newer);
    older.check_result = newer.check_result = GUI_DONE;
    GUI_RETURN r = pass(window);
    EXPECT_EQ(r.index, 0);  // the child added first wins
    EXPECT_EQ(r.code, GUI_DONE);
    EXPECT_EQ(r.gui_type, GUI_TYPE_BUTTON);

    older.check_result = GUI_IDLE;
    newer.check_result = GUI_CHANGED;  // a changed value is passed on too
    r = pass(window);
    EXPECT_EQ(r.index, 1);
    EXPECT_EQ(r.code, GUI_CHANGED);
    EXPECT_EQ(r.gui_type, GUI_TYPE_BUTTON);

    newer.check_result = GUI_CLICKED;
    r = pass(window);
    EXPECT_EQ(r.focus, 1);
    EXPECT_EQ(newer.keys, 1);  // focused in the pass of the click, keys in the same pass

    newer.check_result = GUI_IDLE;
    newer.active = 0;  // an inactive child keeps the focus but gets no keys
    pass(window);
    EXPECT_EQ(newer.keys, 1);
    EXPECT_EQ(newer.checks, 4);  // yet it is asked every pass
}

TEST_F(Window, APressOnTheFrameDragsAndElsewhereNot)
{
    // Window at columns 10-29, rows 5-12.
    // clang-format off
    struct {
        int column, row;
        bool movable, drags;
    } cases[] = {
        {10, 5, true, true},   {29, 5, true, true},  {10, 12, true, true}, {29, 12, true, true},
        {28, 12, true, true},  {20, 5, true, true},  {10, 8, true, true},  {29, 8, true, true},
        {20, 8, true, false},  {9, 5, true, false},  {30, 12, true, false}, {20, 13, true, false},
        {20, 5, false, false},
    };
    // clang-format on
    for (const auto &c : cases) {
        WINDOW_TEXT window(10, 5, 20, 8, "Title", c.movable, 1, 1, 14, 15, 14);
        probe_widget child;
        window.open(1, 1, &child);
        window.draw();
        window.change_focus(0);
        give(press(c.column, c.row));
        queue(release(c.column, c.row));
        GUI_RETURN r = pass(window);
        std::string at = std::to_string(c.column) + "," + std::to_string(c.row);
        if (c.drags) {
            EXPECT_EQ(r.gui_type, GUI_TYPE_WINDOW) << at;
            EXPECT_EQ(r.code, GUI_CLICKED) << at;
            EXPECT_EQ(r.focus, -1) << at;
            EXPECT_EQ(child.checks, 0) << at;
            EXPECT_EQ(child.lost, 1) << at;
        } else {
            EXPECT_EQ(r.gui_type, 0) << at;
            EXPECT_EQ(child.checks, 1) << at;  // the press is the children's
            give(release(c.column, c.row));    // not a drag: nothing waits for it
        }
    }
}

TEST_F(Window, DraggingMovesTheImageAndPutsBackTheScreen)
{
    std::vector<uint8_t> before = screen();
    WINDOW_TEXT window(10, 5, 20, 8, "Drag", 1, 1, 1, 14, 15, 14);
    probe_widget child;
    window.open(3, 2, &child);
    window.draw();
    std::vector<std::string> image = rows(10, 5, 20, 8);

    // Everything arrives while the program waits: the press at the pass's key test.
    queue({press(15, 5), drag_to(17, 6), drag_to(20, 8), release(20, 8) + hover(40, 20)});
    GUI_RETURN r = pass(window);
    EXPECT_EQ(r.code, GUI_CLICKED);
    EXPECT_EQ(window.x, 15);  // where the button came up, not where the pointer went on to
    EXPECT_EQ(window.y, 8);
    EXPECT_EQ(child.x, 18);  // moved along, by the same offset
    EXPECT_EQ(child.y, 10);
    EXPECT_EQ(rows(15, 8, 20, 8), image);
    // Outside the window's new place the screen is as it was.
    std::vector<uint8_t> now = screen();
    for (int i = 0; i < 2000; ++i) {
        int column = i % 80 + 1, row = i / 80 + 1;
        if (column >= 15 && column < 35 && row >= 8 && row < 16)
            continue;
        ASSERT_EQ(now[i * 2], before[i * 2]) << column << "," << row;
        ASSERT_EQ(now[i * 2 + 1], before[i * 2 + 1]) << column << "," << row;
    }
    window.put_back();
    EXPECT_EQ(screen(), before);
}

TEST_F(Window, ADragEndsWithTheButtonUpThoughItsReleaseWasTakenBeforeThePress)
{
    // Press and release came in one read between a pass's press and release
    // queries: that pass took the release, the next one the press on the frame.
    // clang-format off
    const script reads[] = {
        press(15, 5) + release(15, 5),
        press(15, 5) + drag_to(20, 8) + release(20, 8) + hover(40, 20),  // where it came up is not known
    };
    // clang-format on
    for (const script &read : reads) {
        pc::regs reset;  // no counts left from the case before
        reset.ax = 0x00;
        pc::int86(0x33, reset);
        WINDOW_TEXT window(10, 5, 20, 8, nullptr, 1, 1, 1, 14, 15, 14);
        window.draw();
        give(read);
        pc::regs release_query;
        release_query.ax = 0x06;
        pc::int86(0x33, release_query);
        ASSERT_EQ(release_query.bx, 1);
        // A pass, with its key test before anything is queued: the drag's wait
        // then takes what is, and a click ends a drag that waits wrongly.
        keyboard.check();
        bool waited = false;
        pc::test::queue_action([&] {
            waited = true;
            pc::test::terminal_input(click(15, 5).joined().c_str());
        });
        mouse.check(0);
        GUI_RETURN r = window.event_loop();
        EXPECT_FALSE(waited) << read.joined();
        EXPECT_EQ(r.code, GUI_CLICKED);
        EXPECT_EQ(window.x, 10);
        EXPECT_EQ(window.y, 5);
        keyboard.check();  // takes the action left queued, so that no later test gets it
    }
}

TEST_F(Window, HeldAtTheScreenEdgeUntilTheMouseComesBack)
{
    WINDOW_TEXT window(1, 5, 20, 8, nullptr, 1, 1, 1, 14, 15, 14);
    window.draw();
    queue(press(5, 5));
    queue(drag_to(2, 5));
    pc::test::queue_action([&] { EXPECT_EQ(window.x, 1); });
    queue(drag_to(4, 5));
    pc::test::queue_action([&] { EXPECT_EQ(window.x, 1); });  // still short of where it started
    queue(drag_to(6, 5));
    pc::test::queue_action([&] { EXPECT_EQ(window.x, 2); });
    queue(release(6, 5));
    pass(window);
    EXPECT_EQ(window.x, 2);
}

TEST_F(Window, MovesAreClampedToTheScreen)
{
    // clang-format off
    struct {
        int width, height, to_x, to_y, x, y, moved;
    } cases[] = {
        {20, 8, 0, 0, 1, 1, 1},        {20, 8, 70, 30, 61, 18, 1},  {20, 8, 61, 18, 61, 18, 1},
        {80, 8, 5, 3, 1, 3, 1},        {80, 8, 1, 3, 1, 3, 0},  // as wide as the screen: no sideways move
        {20, 8, 10, 5, 10, 5, 0},
    };
    // clang-format on
    for (const auto &c : cases) {
        pattern();
        WINDOW_TEXT window(c.width == 80 ? 1 : 10, c.width == 80 ? 3 : 5, c.width, c.height, nullptr, 1, 1, 1, 14, 15,
                           14);
        window.draw();
        if (c.width == 80 && c.to_x == 5)
            window.move(1, 1);  // start at row 1 so that a move to row 3 is a change
        EXPECT_EQ(window.move(c.to_x, c.to_y), c.moved) << c.to_x << "," << c.to_y;
        EXPECT_EQ(window.x, c.x) << c.to_x << "," << c.to_y;
        EXPECT_EQ(window.y, c.y) << c.to_x << "," << c.to_y;
        EXPECT_EQ(rows(c.x, c.y, 1, 1), Strings{"╔"});
    }
}

TEST_F(Window, ANewSizeForgetsTheCellsSavedForTheOldOne)
{
    std::vector<uint8_t> before = screen();
    WINDOW_TEXT window(5, 5, 20, 5, nullptr, 1, 1, 1, 14, 15, 14);
    window.draw();
    window.init(5, 5, 40, 10, nullptr, 1, 1, 1, 14, 15, 14);
    EXPECT_EQ(window.back, nullptr);
    window.put_back();  // nothing to put back: no read past the old block
    window.draw();      // saves what is there now, the old window included
    window.put_back();
    EXPECT_EQ(rows(5, 5, 1, 1), Strings{"╔"});
    EXPECT_EQ(rows(30, 12, 1, 1)[0], std::string(1, static_cast<char>(before[(11 * 80 + 29) * 2])));
}

TEST_F(Window, AWindowPastTheScreenSavesAndRestoresOnlyWhatIsOnIt)
{
    std::vector<uint8_t> before = screen();
    uint8_t beyond[16];
    std::memcpy(beyond, textvga_ptr + 4000, sizeof beyond);
    WINDOW_TEXT window(70, 20, 30, 10, "Edge", 1, 1, 1, 14, 15, 14);  // never moved, so never clamped
    window.draw();
    EXPECT_EQ(rows(70, 20, 1, 1), Strings{"╔"});
    EXPECT_EQ(std::memcmp(beyond, textvga_ptr + 4000, sizeof beyond), 0);
    for (int row = 21; row <= 25; ++row)  // no wrap onto the next row's start
        EXPECT_EQ(character(1, row), before[((row - 1) * 80) * 2]) << row;
    window.put_back();
    EXPECT_EQ(screen(), before);
}

}  // namespace
