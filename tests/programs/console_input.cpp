// A program for the end-to-end tests only: reads a line and a yes/no answer from
// the console and prints what it got.
#include "common/genutil.h"

#include <cstdio>

int main()
{
    char line[41];
    int16_t ended_by = get_line(line, 40);
    std::printf("\nline %d '%s'\n", ended_by, line);
    std::printf("answer %d\n", get_yesno());
    return 0;
}
