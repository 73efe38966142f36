// A program in a terminal of 25 x 80, driven by SGR mouse reports and read back
// cell by cell, for the end-to-end fixtures. Columns and rows count from 1.
// Members are public: some tests drive the program from tables of cases.
#pragma once
#include "support/scripted_input.h"
#include "support/vga_cells.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct screen_driver {
    shown at(int column, int row) const { return shown_at(term, column, row); }
    screen grab() const { return testing_support::grab(term); }
    std::string row_text(int row) const { return term.row_text(row - 1); }
    std::string screen_text() const { return term.screen_text(); }
    std::string text_at(int column, int row, int width) const
    {
        std::string text;
        for (int c = column; c < column + width; ++c)
            text += at(c, row).glyph;
        return trimmed(text);
    }

    // Waits for the runs, as a drawing may still be on its way, then names the cells that differ.
    void expect_runs(const std::vector<run> &runs)
    {
        auto mismatches = [&] {
            std::string out;
            for (const run &r : runs) {
                int column = r.column;
                for (const std::string &g : glyphs(r.text)) {
                    shown got = at(column, r.row);
                    shown want{g, r.fg < 0 ? got.fg : r.fg, r.bg};
                    if (got != want)
                        out += "  (" + std::to_string(column) + "," + std::to_string(r.row) + ") want " +
                               describe(want) + ", got " + describe(got) + "\n";
                    ++column;
                }
            }
            return out;
        };
        term.wait_for([&] { return mismatches().empty(); });
        std::string found = mismatches();
        EXPECT_TRUE(found.empty()) << found << screen_text();
    }

    void mouse(const std::string &report, int column, int row)
    {
        term.send(report);
        pointer = {column, row};
    }
    void press(int column, int row) { mouse(testing_support::press(column, row), column, row); }
    void release(int column, int row) { mouse(testing_support::release(column, row), column, row); }
    void drag_to(int column, int row) { mouse(testing_support::drag_to(column, row), column, row); }
    // A press and a release, each a write of its own, one straight after the
    // other: not for a plain button, whose release counts only once it shows
    // pushed in (click_button).
    void click(int column, int row)
    {
        press(column, row);
        release(column, row);
    }
    // Moves the pointer with no button held and waits until it shows there, its
    // cell's colours inverted: from then on the program has read all sent before.
    // The cell must be drawn in full first, for its colours before are the ones
    // to see inverted.
    void point(int column, int row)
    {
        if (pointer == std::pair{column, row})
            return;
        int bg = at(column, row).bg;
        mouse(hover(column, row), column, row);
        ASSERT_TRUE(term.wait_for([&] { return at(column, row).bg == (bg ^ 7); }))
            << "pointer at " << column << "," << row << ": background " << bg << ", now " << at(column, row).bg << "\n"
            << screen_text();
    }
    // The driver counts presses and releases apart, so a press and a release read in
    // the same pass come out in either order: a button is released only once it
    // shows pushed in, which leaves a blank of the shadow's colours (black on
    // under, the colour beneath the button) where its top left corner was.
    void click_button(int column, int row, int corner_column, int corner_row, int under)
    {
        press(column, row);
        ASSERT_TRUE(term.wait_for([&] {
            return at(corner_column, corner_row) == shown{" ", 0, under};
        })) << "pushed in at "
            << corner_column << "," << corner_row << "\n"
            << screen_text();
        release(column, row);
    }

    pty_terminal term{25, 80};
    std::pair<int, int> pointer{0, 0};  // where the last report put it
};

}  // namespace testing_support
