// A program for the terminal tests: a 640 x 480 picture in 256 colours drawn
// with lines and filled rectangles, shown until a key; then, in text mode, the
// VBE report. It ends with status 0, or 1 when the mode could not be set.
//
//   vesa_demo            as above
//   vesa_demo untimed    with no timer interrupt, so nothing is ever due: the
//                        wait for the key lasts until input or a signal
#include "common/fileutil.h"
#include "commonsv/svga.h"
#include "pc/bios/interrupts.h"
#include "pc/rtl/conio.h"

#include <cstdio>
#include <string>

namespace {

// The DAC's colours, as the BIOS sets them.
constexpr int16_t blue = 1, red = 4, yellow = 14, white = 15;

void draw()
{
    sv_rectfill(319, 479, 0, 0, red);  // the left half, given by its other corners
    sv_rectfill(320, 0, 639, 479, blue);
    sv_rectfill(280, 380, 359, 440, yellow);  // across the edge of banks 3 and 4
    sv_rect(0, 0, 639, 479, white);
    for (int16_t x = 0; x < 640; x += 64)
        sv_line(x, 0, static_cast<int16_t>(639 - x), 80, white);
    sv_line(-100, 470, 800, 470, white);  // cut at the screen's edges
}

}  // namespace

int main(int argc, char **argv)
{
    open_log_file("vesademo.log");
    if (argc > 1 && std::string(argv[1]) == "untimed")
        pc::setvect(8, nullptr);
    int status = 0;
    if (install_vesa(640, 480, 8)) {
        draw();
        while (!pc::kbhit()) {
        }
        pc::getch();
        set_text_mode();
    } else {
        std::printf("\nERROR: Failed to Init VESA Mode\n   Error Code Returned = '%s'\n", verror_msg[verror_code]);
        status = 1;
    }
    display_vesa_info();
    display_vmodes();
    std::printf("\n");
    clear_vmode_info();
    return status;
}
