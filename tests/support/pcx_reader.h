// An independent reader of 24-bit, three-plane PCX files, written from the file
// format rather than from the encoder, to check what the encoder wrote.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct pcx_image {
    std::string error;                              // empty when the file read cleanly
    std::vector<unsigned char> header;              // the 128 header bytes
    std::vector<std::vector<unsigned char>> lines;  // each 1920 bytes, R G B interleaved
    bool ends_with_0c = false;
};

inline unsigned word_at(const std::vector<unsigned char> &b, size_t at) { return b[at] | (b[at + 1] << 8); }

inline pcx_image read_pcx(const std::vector<unsigned char> &file)
{
    pcx_image image;
    if (file.size() < 129) {
        image.error = "shorter than header and trailer";
        return image;
    }
    image.header.assign(file.begin(), file.begin() + 128);
    unsigned planes = file[65], per_line = word_at(file, 66);
    if (file[0] != 0x0A || file[2] != 1 || file[3] != 8 || planes != 3 || per_line != 640) {
        image.error = "not an 8-bit three-plane run-length PCX";
        return image;
    }
    size_t at = 128, end = file.size() - 1;  // the last byte is the 0x0C trailer
    image.ends_with_0c = file.back() == 0x0C;
    while (at < end) {
        std::vector<unsigned char> line(1920);
        for (unsigned plane = 0; plane < 3; ++plane) {
            unsigned filled = 0;
            while (filled < per_line) {
                if (at >= end) {
                    image.error = "data ends inside a line";
                    return image;
                }
                unsigned count = 1, value = file[at++];
                if (value >= 0xC0) {
                    count = value - 0xC0;
                    if (at >= end) {
                        image.error = "count byte without a value";
                        return image;
                    }
                    value = file[at++];
                }
                if (count == 0 || filled + count > per_line) {
                    image.error = "run crosses the end of a plane";
                    return image;
                }
                for (unsigned i = 0; i < count; ++i)
                    line[(filled + i) * 3 + plane] = static_cast<unsigned char>(value);
                filled += count;
            }
        }
        image.lines.push_back(std::move(line));
    }
    return image;
}

}  // namespace testing_support
