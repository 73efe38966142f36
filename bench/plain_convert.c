/* The plain way to turn a RAW screenshot into a PCX file: a line at a time through
   buffered stdio, each plane run-length encoded by a simple loop, no SIMD. The
   convert benchmark's peer for zorraw.

       plain_convert RAW PCX */
#include <stdio.h>
#include <string.h>

enum { line_bytes = 1920 };

static unsigned char *encode_plane(const unsigned char *line, int first, unsigned char *out)
{
    int p = first;
    while (p < line_bytes) {
        unsigned char v = line[p];
        int n = 0;
        while (p < line_bytes && line[p] == v && n < 63) {
            p += 3;
            ++n;
        }
        if (n > 1 || v >= 0xC0)
            *out++ = (unsigned char)(0xC0 + n);
        *out++ = v;
    }
    return out;
}

int main(int argc, char **argv)
{
    // clang-format off
    static const unsigned char header[128] = {0x0A, 5, 1, 8, 0, 0, 0, 0, 0x7F, 0x02, 0xDF, 0x01, 0x2C, 0x01, 0x2C, 0x01,
                                              [65] = 3, [66] = 0x80, [67] = 0x02, [68] = 1};
    // clang-format on
    unsigned char line[line_bytes] = {0}, encoded[2 * line_bytes];
    if (argc != 3) {
        fprintf(stderr, "usage: plain_convert RAW PCX\n");
        return 2;
    }
    FILE *raw = fopen(argv[1], "rb");
    if (!raw)
        return 1;
    FILE *pcx = fopen(argv[2], "wb");
    if (!pcx)
        return 1;
    fwrite(header, 1, sizeof header, pcx);
    size_t got;
    while ((got = fread(line, 1, line_bytes, raw)) > 0) {
        unsigned char *end = encoded;
        for (int plane = 0; plane < 3; ++plane)
            end = encode_plane(line, plane, end);
        fwrite(encoded, 1, (size_t)(end - encoded), pcx);
        if (got < line_bytes)
            break;
    }
    fputc(0x0C, pcx);
    fclose(raw);
    return fclose(pcx) != 0;
}
