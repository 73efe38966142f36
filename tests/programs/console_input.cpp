// A program for the end-to-end tests only: reads a line after a prompt printed
// to standard output and a yes/no answer from the console, and prints what it
// got, centred.
#include "common/genutil.h"
#include "pc/rtl/conio.h"

#include <cstdio>

int main()
{
    cprintf_centx(1, "%s", "console input");
    pc::gotoxy(1, 3);
    std::printf("name: ");
    char line[41];
    int16_t ended_by = get_line(line, 40);
    std::printf("\n");
    printf_centx("line %d '%s'", ended_by, line);
    cprintf_centxy(0, "yes or no?");
    std::printf("\nanswer %d\n", get_yesno());
    return 0;
}
