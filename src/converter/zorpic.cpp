#include "converter/zorpic.h"

#include "common/fileutil.h"
#include "common/genutil.h"
#include "commonsv/svga.h"
#include "pc/farheap.h"
#include "pc/rtl_errors.h"

#include <algorithm>
#include <bit>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int16_t zorpic_err_code = ZORPIC_ERR_NONE;
const char *const zorpic_err_msg[6] = {
    "No errors",
    "Error reading from file",
    "Error writing to file",
    "Could not open file",
    "VESA mode not initialized",
    "No file specified",
};

namespace {

std::string err_detail;

// what and the name; with the system's reason when error is not 0.
void tell(const char *what, const char *name, int error = 0, const char *after = "")
{
    err_detail = std::string(what) + " '" + printable_name(name ? name : "") + "'" + after;
    if (error)
        err_detail += std::string(": ") + pc::strerror(error);
}

constexpr int line_bytes = 1920;  // 640 pixels of red, green, blue
constexpr int max_run = 63;
constexpr int32_t max_lines = 65536;  // y from 0 to 65535
constexpr size_t stream_buffer = 65536;

bool put_byte(FILE *out, int value) { return std::fputc(value, out) != EOF; }

bool put_word(FILE *out, uint16_t value)
{
    return put_byte(out, value & 0xFF) && put_byte(out, value >> 8);
}

bool put_zeros(FILE *out, int count)
{
    bool ok = true;
    while (count-- > 0)
        ok = put_byte(out, 0) && ok;
    return ok;
}

constexpr int line_pixels = line_bytes / 3;
constexpr int slack = 16;  // lets the run search read a whole block past the last sample
constexpr int end_words = line_pixels / 64;

// One bit a sample, set where the sample is the last of its run (the next one
// differs, or the plane ends): runs are then found by counting bits, without a
// branch per sample or per block that the processor cannot foresee.
void find_run_ends(const uint8_t *samples, uint64_t (&ends)[end_words])
{
    for (int w = 0; w < end_words; ++w) {
        uint64_t word = 0;
        const uint8_t *at = samples + w * 64;
#if defined(__x86_64__)
        for (int i = 0; i < 64; i += 16) {
            __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + i));
            __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + i + 1));
            auto differs = static_cast<unsigned>(~_mm_movemask_epi8(_mm_cmpeq_epi8(here, next)) & 0xFFFF);
            word |= static_cast<uint64_t>(differs) << i;
        }
#else
        for (int i = 0; i < 64; ++i)
            word |= static_cast<uint64_t>(at[i] != at[i + 1]) << i;
#endif
        ends[w] = word;
    }
    ends[end_words - 1] |= 1ull << 63;  // the plane's last sample ends its run
}

// Appends one plane of a line, run-length encoded, to out; returns the new end.
uint8_t *encode_plane(const uint8_t *samples, uint8_t *out)
{
    uint64_t ends[end_words];
    find_run_ends(samples, ends);
    int x = 0;
    while (x < line_pixels) {
        int w = x >> 6;
        uint64_t bits = ends[w] & (~0ull << (x & 63));
        while (!bits)
            bits = ends[++w];
        int last = w * 64 + std::countr_zero(bits);
        int n = last + 1 - x < max_run ? last + 1 - x : max_run;
        uint8_t v = samples[x];
        // No branch to foresee: the count byte goes out always, and v over it
        // where the sample needs none.
        int counted = n > 1 || v >= 0xC0;
        out[0] = static_cast<uint8_t>(0xC0 + n);
        out[counted] = v;
        out += 1 + counted;
        x += n;
    }
    return out;
}

using plane_buffers = uint8_t[3][line_pixels + slack];

void split_planes_plain(const uint8_t *line, plane_buffers &planes)
{
    for (int x = 0; x < line_pixels; ++x) {
        planes[0][x] = line[x * 3];
        planes[1][x] = line[x * 3 + 1];
        planes[2][x] = line[x * 3 + 2];
    }
}

#if defined(__x86_64__)
// Sixteen pixels at a time: three 16-byte loads, each plane gathered by byte shuffles.
__attribute__((target("ssse3"))) void split_planes_ssse3(const uint8_t *line, plane_buffers &planes)
{
    // For each plane, the bytes it takes from the first, second and third load
    // (-1 takes nothing).
    const __m128i pick[3][3] = {
        {_mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13)},
        {_mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14)},
        {_mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1),
         _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15)},
    };
    for (int x = 0; x < line_pixels; x += 16) {
        const uint8_t *p = line + x * 3;
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
        for (int plane = 0; plane < 3; ++plane) {
            __m128i samples = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, pick[plane][0]), _mm_shuffle_epi8(b, pick[plane][1])),
                                           _mm_shuffle_epi8(c, pick[plane][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(planes[plane] + x), samples);
        }
    }
}
#endif

void split_planes(const uint8_t *line, plane_buffers &planes)
{
#if defined(__x86_64__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) {
        split_planes_ssse3(line, planes);
        return;
    }
#endif
    split_planes_plain(line, planes);
}

// Encodes the red, then the green, then the blue samples of one line. The planes'
// slack is zeroed once by the caller and never written.
uint8_t *encode_line(const uint8_t *line, plane_buffers &planes, uint8_t *out)
{
    split_planes(line, planes);
    for (const uint8_t *plane : planes)
        out = encode_plane(plane, out);
    return out;
}

}  // namespace

const char *zorpic_err_detail() { return err_detail.c_str(); }

void ZOR_RAW::destroy()
{
    pc::farfree(filename);
    filename = nullptr;
}

void ZOR_RAW::set_filename(const char *name)
{
    if (name)
        filename = create_farptr(name, filename);
}

int ZOR_RAW::write_pcx(const char *pcx_name)
{
    err_detail.clear();
    if (!pcx_name) {
        if (filename)
            tell("no PCX file name for", filename);
        else
            err_detail = "no PCX file name";
        write_log_entry("Error: No PCX file specified!");
        zorpic_err_code = ZORPIC_ERR_NO_FILE;
        return 0;
    }
    if (!filename) {
        write_log_entry("Error: No RAW file specified!");
        err_detail = "no RAW file name";
        zorpic_err_code = ZORPIC_ERR_NO_FILE;
        return 0;
    }
    FILE *raw = openfile(filename, "rb", false);
    if (!raw) {
        tell("cannot open", filename, errno);
        write_log_entry("Error: Failed to open RAW file '%s' for reading", filename);
        zorpic_err_code = ZORPIC_ERR_OPEN;
        return 0;
    }
    int32_t remaining = get_filesize(raw);
    // The PCX header counts lines in 16 bits: a RAW with more is not one picture
    // (and its length may not even fit the count of 31 bits).
    if (remaining > max_lines * line_bytes) {
        write_log_entry("Error: RAW file '%s' has more lines than a PCX file can hold", filename);
        tell("", filename, 0, " holds more lines than a PCX file can");
        err_detail.erase(0, 1);
        std::fclose(raw);
        zorpic_err_code = ZORPIC_ERR_READ;
        return 0;
    }

    // Writing over the input would destroy it before it is read.
    if (same_file(filename, pcx_name)) {
        write_log_entry("Error: PCX file '%s' is the RAW file '%s' itself", pcx_name, filename);
        tell("", pcx_name, 0, " is the RAW file itself");
        err_detail.erase(0, 1);
        std::fclose(raw);
        zorpic_err_code = ZORPIC_ERR_OPEN;
        return 0;
    }
    pc::dos_new_file target;
    FILE *pcx = openfile_new(pcx_name, "wb", false, target);
    if (!pcx) {
        tell("cannot create", pcx_name, errno);
        write_log_entry("Error: Failed to open PCX file '%s' for writing", pcx_name);
        std::fclose(raw);
        zorpic_err_code = ZORPIC_ERR_OPEN;
        return 0;
    }

    // Stream buffers of 64 KiB: a screenshot then takes 15 reads and 2 writes, not
    // hundreds of each.
    static char raw_buffer[stream_buffer], pcx_buffer[stream_buffer];
    std::setvbuf(raw, raw_buffer, _IOFBF, sizeof raw_buffer);
    std::setvbuf(pcx, pcx_buffer, _IOFBF, sizeof pcx_buffer);

    bool written = put_byte(pcx, 0x0A)   // manufacturer
                   && put_byte(pcx, 5)   // version
                   && put_byte(pcx, 1)   // run-length encoding
                   && put_byte(pcx, 8)   // bits per pixel in each plane
                   && put_word(pcx, 0) && put_word(pcx, 0)        // left, top
                   && put_word(pcx, 639) && put_word(pcx, 479)    // right, bottom
                   && put_word(pcx, 300) && put_word(pcx, 300)    // dots per inch
                   && put_zeros(pcx, 48)                          // 16-colour palette
                   && put_byte(pcx, 0);                           // reserved
    if (!put_byte(pcx, 3)) {  // planes
        tell("cannot write", pcx_name, errno);
        close_new_file(target, false);
        std::fclose(raw);
        zorpic_err_code = ZORPIC_ERR_OPEN;
        return 0;
    }
    written = written && put_word(pcx, 640)  // bytes per line in each plane
              && put_word(pcx, 1)            // palette interpretation
              && put_zeros(pcx, 58);

    // Zero-filled, so that a file shorter than one line encodes as black.
    uint8_t line[line_bytes] = {};
    uint8_t encoded[2 * line_bytes];  // the worst case: every sample alone and >= 0xC0
    plane_buffers planes = {};
    bool read_ok = true;
    while (remaining > 0 && written && read_ok) {
        size_t got = std::fread(line, 1, line_bytes, raw);
        if (got < line_bytes && std::ferror(raw)) {
            read_ok = false;
            tell("cannot read", filename, errno);
        }
        size_t size = static_cast<size_t>(encode_line(line, planes, encoded) - encoded);
        written = std::fwrite(encoded, 1, size, pcx) == size;
        if (!written)
            tell("cannot write", pcx_name, errno);
        remaining -= line_bytes;
    }
    if (written && read_ok && !(put_byte(pcx, 0x0C) && std::fflush(pcx) == 0)) {
        written = false;
        tell("cannot write", pcx_name, errno);
    }
    std::fclose(raw);

    if (!read_ok) {
        close_new_file(target, false);
        write_log_entry("Error: Failed to read RAW file '%s'", filename);
        zorpic_err_code = ZORPIC_ERR_READ;
        return 0;
    }
    int kept = close_new_file(target, written);
    if (written && !kept)
        tell("cannot write", pcx_name, errno);
    if (!written || !kept) {
        write_log_entry("Error: Failed to write PCX file '%s'", pcx_name);
        zorpic_err_code = ZORPIC_ERR_WRITE;
        return 0;
    }
    err_detail.clear();
    zorpic_err_code = ZORPIC_ERR_NONE;
    return 1;
}

int ZOR_RAW::display(const char *name)
{
    err_detail.clear();
    if (!name && !filename) {
        err_detail = "no RAW file name";
        zorpic_err_code = ZORPIC_ERR_NO_FILE;
        return 0;
    }
    if (!vesa_mode) {
        err_detail = "no VESA mode set";
        zorpic_err_code = ZORPIC_ERR_NO_FILE;
        return 0;
    }
    if (name)
        filename = create_farptr(name, filename);
    FILE *raw = openfile(filename, "rb", false);
    if (!raw) {
        tell("cannot open", filename, errno);
        zorpic_err_code = ZORPIC_ERR_OPEN;
        return 0;
    }
    int32_t pixels = get_filesize(raw) / 3;
    // Pixels past the card's memory have nowhere to go: a huge file is read no further.
    if (vinfo.total_memory)
        pixels = std::min(pixels, static_cast<int32_t>(vinfo.total_memory) * 32768);
    uint32_t offset = 0;
    uint16_t bank = 0;
    set_vesa_bank(0);
    while (pixels > 0) {
        uint32_t red = static_cast<uint8_t>(getc_unlocked(raw));
        uint32_t green = static_cast<uint8_t>(getc_unlocked(raw));
        uint32_t blue = static_cast<uint8_t>(getc_unlocked(raw));
        uint16_t word = static_cast<uint16_t>(((red & 0xF8) << 7) + ((green & 0xF8) << 2) + (blue >> 3));
        sv_screen_ptr[offset++] = static_cast<uint8_t>(word & 0xFF);
        sv_screen_ptr[offset++] = static_cast<uint8_t>(word >> 8);
        if (offset >= 65536) {
            offset -= 65536;
            set_vesa_bank(++bank);
        }
        --pixels;
    }
    // A read that failed would have drawn garbage and called it a picture.
    bool read_failed = std::ferror(raw) != 0;
    int read_error = errno;
    std::fclose(raw);
    if (read_failed) {
        tell("cannot read", filename, read_error);
        write_log_entry("Error: Failed to read RAW file '%s'", filename);
        zorpic_err_code = ZORPIC_ERR_READ;
        return 0;
    }
    zorpic_err_code = ZORPIC_ERR_NONE;
    return 1;
}
