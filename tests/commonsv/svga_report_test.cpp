/*
 * Runs the controller and mode reports against cards set up in different ways and compares their
 * console and log output with the expected text. For each case run() installs the card, opens the
 * log, captures standard output around the call and then takes from the log whatever depends on
 * the time or on opening and closing it. Console and log have separate expected texts, because the
 * console starts its lines with \n and the log ends them with \r\n.
 */
#include "commonsv/svga.h"

#include "common/fileutil.h"
#include "pc/host/host.h"
#include "pc/hw/video_card.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>

using testing_support::read_text;
using testing_support::temp_dir;

namespace {

struct report {
    std::string console, log;  // the log without its time stamps and first and last entries
};

class SvgaReport : public ::testing::Test {
protected:
    void SetUp() override { pc::test::force_headless_host(); }
    void TearDown() override
    {
        clear_vmode_info();
        vesa_present = 0;
        // Some cases leave a card without VBE or with failing calls, and the configuration
        // outlives the test.
        pc::test::configure_card(pc::default_card());
    }
    report run(const pc::card_config &card, const std::function<void()> &print)
    {
        pc::test::configure_card(card);
        // Reset with each new card, so that no report starts from what was found on the one
        // before.
        vesa_present = 0;
        open_log_file("svga.log");
        testing::internal::CaptureStdout();
        print();
        std::fflush(stdout);
        report r;
        r.console = testing::internal::GetCapturedStdout();
        // The log is closed before it is read, so that it is complete and holds the closing entry
        // that is cut off below.
        close_log_file();
        std::string log = read_text("svga.log");
        // Removes a stamp such as " 9:05:12.34 - " at the start of a line; the hour may be padded
        // with a space. $1 puts back the newline that the match took with it.
        log = std::regex_replace(log, std::regex(R"((^|\n)[ \d]\d:\d\d:\d\d\.\d\d - )"), "$1");
        log = log.substr(log.find('\n') + 1);                   // the opening entry
        // Relies on the stamps being gone already. Otherwise the stamp of the closing entry would
        // be left at the end of the text.
        log = log.substr(0, log.rfind("Closing log file..."));  // and the closing one
        r.log = log;
        return r;
    }
    temp_dir dir;
};

// Starts from a fresh copy of the default card, so a case states only what differs and cannot
// affect another.
pc::card_config card_with(const std::function<void(pc::card_config &)> &change)
{
    pc::card_config card = pc::default_card();
    change(card);
    return card;
}

TEST_F(SvgaReport, ControllerReport)
{
    // clang-format off
    struct {
        const char *name;
        pc::card_config card;
        // Without VBE the log ends with an empty line that the console does not have.
        std::string console, log;
    } cases[] = {
        {"default card", pc::default_card(),
         "\nVESA Information:"
         "\n   VESA String = 'VESA'"
         "\n   VESA Version = 1.2"
         "\n   OEM String = 'Zorvanis Labs VGA/VBE 1.2'"
         "\n   DAC is Fixed Width (6-bits / color)"
         "\n   Number of Supported Video Modes = 12"
         "\n   Number of 64kb Pages = 16 (1024 kb)\n",
         "VESA Information:\r\n"
         "   VESA String = 'VESA'\r\n"
         "   VESA Version = 1.2\r\n"
         "   OEM String = 'Zorvanis Labs VGA/VBE 1.2'\r\n"
         "   DAC is Fixed Width (6-bits / color)\r\n"
         "   Number of Supported Video Modes = 12\r\n"
         "   Number of 64kb Pages = 16 (1024 kb)\r\n"},
        {"VBE 2.0, 4 MiB, switchable DAC, a wrong signature",
         card_with([](auto &c) {
             // The version holds the major number in its high byte, so 0x0200 prints as 2.0, and
             // 4096 KiB make 64 pages of 64 KiB. The wrong signature is printed as it is, not
             // refused.
             c.version = 0x0200, c.memory_kib = 4096, c.capabilities = 1, c.signature = "VGA ";
             c.oem = "Other";
             c.modes.resize(3);
         }),
         "\nVESA Information:"
         "\n   VESA String = 'VGA '"
         "\n   VESA Version = 2.0"
         "\n   OEM String = 'Other'"
         "\n   DAC Width is Switchable"
         "\n   Number of Supported Video Modes = 3"
         "\n   Number of 64kb Pages = 64 (4096 kb)\n",
         "VESA Information:\r\n"
         "   VESA String = 'VGA '\r\n"
         "   VESA Version = 2.0\r\n"
         "   OEM String = 'Other'\r\n"
         "   DAC Width is Switchable\r\n"
         "   Number of Supported Video Modes = 3\r\n"
         "   Number of 64kb Pages = 64 (4096 kb)\r\n"},
        {"no VBE", card_with([](auto &c) { c.has_vbe = false; }),
         "\nVESA Information:\n   Error: No VESA found!\n",
         "VESA Information:\r\n   Error: No VESA found!\r\n\r\n"},
    };
    // clang-format on
    for (const auto &c : cases) {
        report r = run(c.card, display_vesa_info);
        EXPECT_EQ(r.console, c.console) << c.name;
        EXPECT_EQ(r.log, c.log) << c.name;
    }
}

TEST_F(SvgaReport, ModesAreCountedUpTo5000)
{
    // One below the limit, at it and well above it: 6000 modes are still reported as 5000.
    for (auto [listed, counted] : {std::pair{4999, 4999}, {5000, 5000}, {6000, 5000}}) {
        report r = run(card_with([n = listed](auto &c) { c.modes.resize(static_cast<size_t>(n), c.modes[0]); }),
                       display_vesa_info);
        // The newline after the number keeps 5000 from matching the start of a longer one.
        EXPECT_NE(r.console.find("\n   Number of Supported Video Modes = " + std::to_string(counted) + "\n"),
                  std::string::npos)
            << listed;
        EXPECT_EQ(num_vmodes, counted);
    }
}

TEST_F(SvgaReport, ModeReport)
{
    report r = run(pc::default_card(), display_vmodes);
    // The expected text is built from the default card's own mode list. Each mode is indented by
    // two spaces on the console and by three in the log, where the window size follows.
    std::string console = "\nSupported VESA Video Modes:", log = "Supported VESA Video Modes:\r\n";
    for (const pc::vbe_mode &m : pc::default_card().modes) {
        std::string mode = "Mode " + std::to_string(m.number) + ": (" + std::to_string(m.width) + "x" +
                           std::to_string(m.height) + "x" + std::to_string(m.bits_per_pixel) + ")";
        console += "\n  " + mode;
        log += "   " + mode + " WinSize=64\r\n";
    }
    EXPECT_EQ(r.console, console);
    EXPECT_EQ(r.log, log);
    // One line written out in full, so that the test does not rest only on text from its own loop.
    // Mode 0x101 appears in decimal, as 257.
    EXPECT_NE(r.console.find("\n  Mode 257: (640x480x8)"), std::string::npos);

    // No more than the 50 records read.
    r = run(card_with([](auto &c) { c.modes.resize(60, c.modes[0]); }), display_vmodes);
    size_t lines = 0;
    // The search goes on one character after each hit, so every mode line is counted once; of the
    // 60 modes listed, 50 are printed.
    for (size_t at = r.console.find("\n  Mode"); at != std::string::npos; at = r.console.find("\n  Mode", at + 1))
        ++lines;
    EXPECT_EQ(lines, 50u);

    using change = void (*)(pc::card_config &);
    // Each lambda has a type of its own, so both are converted to one function pointer type for
    // the list. A card without VBE and one whose mode information fails must give the same
    // message.
    for (change without : {change{[](pc::card_config &c) { c.has_vbe = false; }},
                           change{[](pc::card_config &c) { c.mode_info_fails = true; }}}) {
        r = run(card_with(without), display_vmodes);
        EXPECT_EQ(r.console, "\nSupported VESA Video Modes:\n   No Video Mode Information Found!\n");
        EXPECT_EQ(r.log, "Supported VESA Video Modes:\r\n   No Video Mode Information Found!\r\n");
    }
}

}  // namespace
