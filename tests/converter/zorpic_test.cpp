/*
 * Checks the conversion of RAW images, 640 pixels a line with interleaved red, green and blue
 * samples, into run-length encoded PCX files. The fixture holds a temporary directory and one
 * image object; its helper writes the RAW, names it to the image and converts it, leaving a PCX to
 * read back. The wanted result comes from encodings written by hand, from a plain reference
 * encoder fed with seeded random data, or from decoding the output line by line. The failure tests
 * look at the return value, the error code or the log, and at what is left in the directory.
 */
#include "converter/zorpic.h"

#include "common/fileutil.h"
#include "support/pcx_reader.h"
#include "support/temp_dir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using bytes = std::vector<unsigned char>;
using testing_support::listing;
using testing_support::read_bytes;
using testing_support::read_pcx;
using testing_support::read_text;
using testing_support::temp_dir;
using testing_support::write_bytes;

namespace {

// 640 pixels of three samples each; a pixel's samples lie side by side, so one plane is every
// third byte.
constexpr size_t line_size = 1920;

// Two-byte fields hold the low byte first: 0x7F, 0x02 is 2 * 256 + 127 = 639. The size fields are
// fixed, so the same header is expected whatever the length of the RAW.
bytes expected_header()
{
    bytes h(128, 0);
    h[0] = 0x0A, h[1] = 5, h[2] = 1, h[3] = 8;
    h[8] = 0x7F, h[9] = 0x02;    // right edge 639
    h[10] = 0xDF, h[11] = 0x01;  // bottom edge 479
    h[12] = 0x2C, h[13] = 0x01;  // 300 dpi
    h[14] = 0x2C, h[15] = 0x01;
    h[65] = 3;                   // planes
    h[66] = 0x80, h[67] = 0x02;  // 640 bytes a plane line
    h[68] = 1;
    return h;
}

// A RAW image whose every byte depends on its position, so that misplaced bytes show.
bytes patterned_raw(size_t size)
{
    bytes raw(size);
    // Each byte differs from the one above it by 7, modulo 256: byte 0 is 0, byte 1920 is 7.
    for (size_t i = 0; i < size; ++i)
        raw[i] = static_cast<unsigned char>((i / line_size) * 7 + (i % line_size) / 5 * 3 + (i % 3) * 85);
    return raw;
}

class WritePcx : public ::testing::Test {
protected:
    // Returns what write_pcx returns, 1 on success. Tests that loop over cases call this again on
    // the same image, so state left from one conversion would show in the next.
    int convert(const bytes &raw, const char *raw_name = "PIC.RAW", const char *pcx_name = "pic.pcx")
    {
        write_bytes(raw_name, raw);
        image.set_filename(raw_name);
        return image.write_pcx(pcx_name);
    }
    temp_dir dir;
    ZOR_RAW image;
};

bytes repeat(std::initializer_list<unsigned char> pair, int times)
{
    bytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), pair);
    return out;
}

bytes operator+(bytes a, const bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(WritePcx, OneLineIsEncodedPlaneByPlaneByteForByte)
{
    // Green and blue stay 0: ten runs of 63 and one of 10 each.
    const bytes dark_plane = repeat({0xFF, 0x00}, 10) + bytes{0xCA, 0x00};
    bytes alternating;  // red 5, 5, 200, 7, then 1, 2, 1, 2 ... never two alike
    // 636 samples, which the four leading ones bring to 640. With no two neighbours alike and all
    // below 0xC0, they are encoded as themselves.
    for (int i = 4; i < 640; ++i)
        alternating.push_back(i % 2 ? 2 : 1);
    // A run is a count byte, 0xC0 plus a length of at most 63, then the value. A lone value below
    // 0xC0 goes without a count; from 0xC0 up it needs one, or it would read as a count itself. So
    // 64 times 0x20 gives FF 20 and then a bare 20, and the 576 samples after it are nine runs of
    // 63 and one of 9, C9.
    struct {
        const char *name;
        std::vector<unsigned char> red;  // 640 samples
        bytes encoded_red;
    } cases[] = {
        {"all equal", bytes(640, 0x10), repeat({0xFF, 0x10}, 10) + bytes{0xCA, 0x10}},
        {"5 5 200 7", bytes{5, 5, 200, 7} + alternating, bytes{0xC2, 0x05, 0xC1, 0xC8, 0x07} + alternating},
        {"run of 64", bytes(64, 0x20) + bytes(576, 0x30),
         bytes{0xFF, 0x20, 0x20} + repeat({0xFF, 0x30}, 9) + bytes{0xC9, 0x30}},
        {"run of 63", bytes(63, 0xC0) + bytes(577, 0xBF),
         bytes{0xFF, 0xC0} + repeat({0xFF, 0xBF}, 9) + bytes{0xCA, 0xBF}},
        {"single bright and dull", bytes{0xC0, 0xBF} + bytes(638, 0xFF),
         bytes{0xC1, 0xC0, 0xBF} + repeat({0xFF, 0xFF}, 10) + bytes{0xC8, 0xFF}},
    };
    for (const auto &c : cases) {
        bytes raw(line_size, 0);
        for (size_t x = 0; x < 640; ++x)
            raw[x * 3] = c.red[x];
        ASSERT_EQ(convert(raw), 1) << c.name;
        EXPECT_EQ(read_bytes("pic.pcx"), expected_header() + c.encoded_red + dark_plane + dark_plane + bytes{0x0C})
            << c.name;
    }
}

// The encoding as the format describes it, sample by sample, with the line buffer
// zero at first and kept between reads.
bytes reference_pcx(const bytes &raw)
{
    bytes out = expected_header();
    unsigned char line[line_size] = {};
    for (size_t start = 0; start < raw.size(); start += line_size) {
        std::copy(raw.begin() + static_cast<long>(start),
                  raw.begin() + static_cast<long>(std::min(raw.size(), start + line_size)), line);
        for (size_t plane = 0; plane < 3; ++plane) {
            // The loop has no step of its own: the inner one moves on by at least one sample, as
            // the first always equals v. Starting afresh for each plane keeps a run from crossing
            // into the next plane or line.
            for (size_t p = plane; p < line_size;) {
                unsigned char v = line[p];
                int n = 0;
                while (p < line_size && line[p] == v && n < 63) {
                    p += 3;
                    ++n;
                }
                if (n > 1 || v >= 0xC0)
                    out.push_back(static_cast<unsigned char>(0xC0 + n));
                out.push_back(v);
            }
        }
    }
    out.push_back(0x0C);
    return out;
}

TEST_F(WritePcx, RandomRawsEncodeAsTheSampleBySampleScheme)
{
    // The fixed seed gives the same data on every run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(1998);
    // Runs of every length around the 63 limit and the 64-sample blocks, of values
    // on both sides of 0xC0; sizes around one line and past the last read.
    for (size_t size :
         {size_t{1}, size_t{2}, line_size - 1, line_size, line_size + 1, size_t{5 * 1920 + 7}, size_t{40 * 1920}}) {
        bytes raw(size);
        for (size_t i = 0; i < size;) {
            // Times 3, so that the stretch spans whole pixels and gives each plane 1 to 200 equal
            // samples, before the random bytes below break it up.
            size_t run = std::uniform_int_distribution<size_t>(1, 200)(random) * 3;
            unsigned char v = static_cast<unsigned char>(0xBE + std::uniform_int_distribution<int>(0, 3)(random));
            if (random() % 4 == 0)
                v = static_cast<unsigned char>(random());
            for (size_t k = 0; k < run && i < size; ++k, ++i)
                raw[i] = random() % 8 == 0 ? static_cast<unsigned char>(random()) : v;
        }
        ASSERT_EQ(convert(raw), 1) << size;
        EXPECT_EQ(read_bytes("pic.pcx"), reference_pcx(raw)) << size;
    }
}

TEST_F(WritePcx, NoisyRawsWithFlatStretchesEncodeAsTheSampleBySampleScheme)
{
    // Photo-like lines, where neighbours mostly differ but some repeat, each with
    // one flat stretch in one plane: lengths around the 63 limit and the 16-sample
    // blocks, at the plane's start, at its end or anywhere between.
    std::mt19937 random(2026);
    const size_t lines = 150;
    bytes raw(lines * line_size);
    // Three bytes back is the previous sample of the same plane, so a copy makes a short run
    // there.
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = i >= 3 && random() % 5 == 0 ? raw[i - 3] : static_cast<unsigned char>(random());
    const size_t stretches[] = {2, 15, 16, 17, 47, 62, 63, 64, 65, 79, 80, 81, 126, 127, 128, 129, 200, 400, 640};
    for (size_t line = 0; line < lines; ++line) {
        size_t length = stretches[line % std::size(stretches)];
        size_t first = line % 4 == 0   ? 0
                       : line % 4 == 1 ? 640 - length
                                       : std::uniform_int_distribution<size_t>(0, 640 - length)(random);
        for (size_t x = first; x < first + length; ++x)
            raw[line * line_size + x * 3 + line % 3] = static_cast<unsigned char>(0xBE + line % 4);
    }
    ASSERT_EQ(convert(raw), 1);
    EXPECT_EQ(read_bytes("pic.pcx"), reference_pcx(raw));
}

// No data means no lines, yet it counts as success, and the header still tells of 640 x 480.
TEST_F(WritePcx, EmptyRawGivesHeaderAndTrailerOnly)
{
    ASSERT_EQ(convert({}), 1);
    EXPECT_EQ(read_bytes("pic.pcx"), expected_header() + bytes{0x0C});
    EXPECT_EQ(zorpic_err_code, ZORPIC_ERR_NONE);
}

TEST_F(WritePcx, LinesFollowTheFileSizeRoundedUp)
{
    struct {
        const char *name;
        size_t size;
        size_t lines;
    } cases[] = {
        {"full image", 921600, 480},
        {"two images", 2 * 921600, 960},
        {"one byte past a line", 1921, 2},
        {"part of a line", 100, 1},
    };
    for (const auto &c : cases) {
        bytes raw = patterned_raw(c.size);
        ASSERT_EQ(convert(raw), 1) << c.name;
        auto pcx = read_pcx(read_bytes("pic.pcx"));
        ASSERT_EQ(pcx.error, "") << c.name;
        EXPECT_EQ(pcx.header, expected_header()) << c.name;  // always 640 x 480
        EXPECT_TRUE(pcx.ends_with_0c) << c.name;
        ASSERT_EQ(pcx.lines.size(), c.lines) << c.name;
        // A short last read leaves the rest of the line as it was: zero at first,
        // else the line before.
        bytes expected = bytes(line_size, 0);
        // With 1921 bytes, the second pass copies only byte 1920, a 7, over the first line and
        // keeps the other 1919. The 100-byte case comes after full images on the same object, so
        // it also shows that the buffer starts from zero each time.
        for (size_t l = 0; l < c.lines; ++l) {
            size_t start = l * line_size, end = std::min(c.size, start + line_size);
            std::copy(raw.begin() + static_cast<long>(start), raw.begin() + static_cast<long>(end), expected.begin());
            ASSERT_EQ(pcx.lines[l], expected) << c.name << " line " << l;
        }
    }
}

TEST_F(WritePcx, MissingNamesFailWithCode5AndWriteNothing)
{
    open_log_file("test.log");
    // Has to come before any set_filename, while the image still has no name.
    EXPECT_EQ(image.write_pcx("pic.pcx"), 0);
    EXPECT_EQ(zorpic_err_code, ZORPIC_ERR_NO_FILE);
    image.set_filename("PIC.RAW");
    image.set_filename(nullptr);  // keeps the name
    EXPECT_STREQ(image.filename, "PIC.RAW");
    // The RAW name is set by now, so only the missing PCX name can be the cause.
    EXPECT_EQ(image.write_pcx(nullptr), 0);
    EXPECT_EQ(zorpic_err_code, ZORPIC_ERR_NO_FILE);
    close_log_file();
    EXPECT_EQ(listing("."), std::vector<std::string>{"test.log"});
    std::string log = read_text("test.log");
    EXPECT_NE(log.find(" - Error: No RAW file specified!\r\n"), std::string::npos);
    EXPECT_NE(log.find(" - Error: No PCX file specified!\r\n"), std::string::npos);
}

TEST_F(WritePcx, FailuresLeaveAnEarlierPcxUntouched)
{
    const bytes good = {'g', 'o', 'o', 'd'};
    // The cases below spell these names in other letter case, so they also rely on the converter
    // finding files regardless of case. That is how "PIC.raw" and "pic.raw" turn out to be one
    // file, which writing the PCX would destroy.
    fs::create_directory("FOLDER.RAW");
    write_bytes("PIC.RAW", patterned_raw(line_size * 3));
    // clang-format off
    struct {
        const char *name;
        const char *raw;
        const char *pcx;
        int16_t code;
        const char *log;
    } cases[] = {
        {"missing RAW", "missing.raw", "old.pcx", ZORPIC_ERR_OPEN, "Error: Failed to open RAW file 'missing.raw' for reading"},
        {"PCX in no directory", "pic.raw", "nodir\\old.pcx", ZORPIC_ERR_OPEN,
         "Error: Failed to open PCX file 'nodir\\old.pcx' for writing"},
        {"PCX is a directory", "pic.raw", "folder.raw", ZORPIC_ERR_OPEN,
         "Error: Failed to open PCX file 'folder.raw' for writing"},
        {"directory as RAW", "folder.raw", "old.pcx", ZORPIC_ERR_OPEN,
         "Error: Failed to open RAW file 'folder.raw' for reading"},
        {"PCX is the RAW", "pic.raw", "PIC.raw", ZORPIC_ERR_OPEN, "Error: PCX file 'PIC.raw' is the RAW file 'pic.raw' itself"},
    };
    // clang-format on
    for (const auto &c : cases) {
        write_bytes("OLD.PCX", good);
        open_log_file("test.log");
        // Taken after the log is opened, so that test.log is in both listings and only a file left
        // by the conversion makes a difference.
        const auto before = listing(".");
        image.set_filename(c.raw);
        EXPECT_EQ(image.write_pcx(c.pcx), 0) << c.name;
        EXPECT_EQ(zorpic_err_code, c.code) << c.name;
        close_log_file();
        EXPECT_NE(read_text("test.log").find(c.log), std::string::npos) << c.name << "\n" << read_text("test.log");
        EXPECT_EQ(read_bytes("OLD.PCX"), good) << c.name;
        EXPECT_EQ(read_bytes("PIC.RAW"), patterned_raw(line_size * 3)) << c.name;
        EXPECT_EQ(listing("."), before) << c.name;
    }
}

TEST_F(WritePcx, WriteErrorIsReportedAndLeavesNoPartialFile)
{
    const bytes good = {'g', 'o', 'o', 'd'};
    write_bytes("OLD.PCX", good);
    // No run in a plane of this pattern is longer than two samples, so the encoding saves nothing
    // and the PCX has at least 921600 bytes, far beyond the limit set below.
    write_bytes("PIC.RAW", patterned_raw(921600));
    const auto before = listing(".");
    // The block runs in a child process, so the limit and the ignored signal don't touch the other
    // tests. Ignoring SIGXFSZ makes the write fail with an error instead of killing the child. The
    // exit code joins both results: a return of 1 would add 100, so a match means 0 was returned
    // along with the write error.
    EXPECT_EXIT(
        {
            // Files may grow to 64 KiB here: the PCX needs more.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 65536;
            setrlimit(RLIMIT_FSIZE, &limit);
            image.set_filename("pic.raw");
            int result = image.write_pcx("old.pcx");
            std::_Exit(result * 100 + zorpic_err_code);
        },
        ::testing::ExitedWithCode(ZORPIC_ERR_WRITE), "");
    // The failure comes after part of the data was written, so this holds only if the new data
    // doesn't go straight into the existing file.
    EXPECT_EQ(read_bytes("OLD.PCX"), good);
    EXPECT_EQ(listing("."), before);
}

}  // namespace
