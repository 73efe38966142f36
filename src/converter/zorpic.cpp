#include "converter/zorpic.h"

#include "common/fileutil.h"
#include "common/genutil.h"
#include "commonsv/svga.h"
#include "pc/rtl/farheap.h"
#include "pc/rtl/rtl_errors.h"

#include <algorithm>
#include <bit>
// ZOR_PORTABLE builds the plain code every CPU runs, so it can be tested here.
#if defined(__x86_64__) && !defined(ZOR_PORTABLE)
#define ZORPIC_VECTOR 1
#include <cpuid.h>
#include <immintrin.h>
#endif
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int16_t zorpic_err_code = ZORPIC_ERR_NONE;
// clang-format off
const char *const zorpic_err_msg[6] = {
    "No errors",
    "Error reading from file",
    "Error writing to file",
    "Could not open file",
    "VESA mode not initialized",
    "No file specified",
};
// clang-format on

namespace {

std::string err_detail;

// what and the name; with the system's reason when error is not 0.
void tell(const char *what, const char *name, int error = 0, const char *after = "")
{
    err_detail = std::string(what) + " '" + printable_name(name ? name : "") + "'" + after;
    if (error)
        err_detail += std::string(": ") + pc::strerror(error);
}

// DOS opens no directory as a file and calls it access denied; the console line
// says what the name is.
int open_reason(const char *name, int error) { return error == EACCES && search_dir(name) ? EISDIR : error; }

constexpr int line_bytes = 1920;  // 640 pixels of red, green, blue
constexpr int max_run = 63;
constexpr int32_t max_lines = 65536;  // y from 0 to 65535
constexpr size_t stream_buffer = 65536;

bool put_byte(FILE *out, int value) { return std::fputc(value, out) != EOF; }

bool put_word(FILE *out, uint16_t value) { return put_byte(out, value & 0xFF) && put_byte(out, value >> 8); }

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
// differs, or the plane ends). Returns how many runs there are.
int find_run_ends(const uint8_t *samples, uint64_t (&ends)[end_words])
{
#if defined(ZORPIC_VECTOR)
    __m128i alike = _mm_setzero_si128();  // a count of samples equal to the next, per lane
#else
    int runs = 0;
#endif
    for (int w = 0; w < end_words; ++w) {
        uint64_t word = 0;
        const uint8_t *at = samples + w * 64;
#if defined(ZORPIC_VECTOR)
        for (int i = 0; i < 64; i += 16) {
            __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + i));
            __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + i + 1));
            __m128i same = _mm_cmpeq_epi8(here, next);
            alike = _mm_sub_epi8(alike, same);
            auto differs = static_cast<unsigned>(~_mm_movemask_epi8(same) & 0xFFFF);
            word |= static_cast<uint64_t>(differs) << i;
        }
#else
        for (int i = 0; i < 64; ++i)
            word |= static_cast<uint64_t>(at[i] != at[i + 1]) << i;
        runs += std::popcount(word);
#endif
        ends[w] = word;
    }
    ends[end_words - 1] |= 1ull << 63;  // the plane's last sample ends its run
#if defined(ZORPIC_VECTOR)
    // (The last sample counts as alike when the slack after it matches it: one run
    // more or less does not matter to the count's use.)
    __m128i sums = _mm_sad_epu8(alike, _mm_setzero_si128());
    return line_pixels - _mm_cvtsi128_si32(sums) - _mm_extract_epi16(sums, 4);
#else
    return runs;
#endif
}

// Writes the count byte, and the sample over it where the sample needs none: no
// branch to foresee.
uint8_t *put_run(uint8_t v, int n, uint8_t *out)
{
    int counted = n > 1 || v >= 0xC0;
    out[0] = static_cast<uint8_t>(0xC0 + n);
    out[counted] = v;
    return out + 1 + counted;
}

// The first runs of 63 of a run too long for one count, then its rest.
uint8_t *put_long_run(uint8_t v, int n, uint8_t *out)
{
    for (; n > max_run; n -= max_run) {
        out[0] = 0xC0 + max_run;
        out[1] = v;
        out += 2;
    }
    return put_run(v, n, out);
}

// Appends one plane of a line, run-length encoded, to out; returns the new end.
// Run by run, from one end bit to the next: for planes of few runs.
uint8_t *encode_runs(const uint8_t *samples, const uint64_t (&ends)[end_words], uint8_t *out)
{
    int last = -1;  // where the run before ended
    for (int w = 0; w < end_words; ++w) {
        for (uint64_t bits = ends[w]; bits; bits &= bits - 1) {
            int end = w * 64 + std::countr_zero(bits);
            int n = end - last;
            last = end;
            out = n > max_run ? put_long_run(samples[end], n, out) : put_run(samples[end], n, out);
        }
    }
    return out;
}

#if defined(ZORPIC_VECTOR)
// One CPUID: the compiler's own check surveys every feature at start-up, and in a
// virtual machine each CPUID is a trip to the host (some 70 microseconds in all).
bool has_ssse3()
{
    static const bool has = [] {
        unsigned a, b, c, d;
        __cpuid(1, a, b, c, d);
        return (c & bit_SSSE3) != 0;
    }();
    return has;
}

constexpr int busy_runs = 128;  // from here on, sixteen samples at a time beat run by run

// For each set of 8 bits, where its set bits are (as pshufb takes them) and how
// many: it gathers the bytes wanted out of 8.
struct byte_gather {
    uint8_t take[256][8];
    uint8_t size[256];
};

constexpr byte_gather make_byte_gather()
{
    byte_gather g{};
    for (int bits = 0; bits < 256; ++bits) {
        int k = 0;
        for (int i = 0; i < 8; ++i)
            if (bits >> i & 1)
                g.take[bits][k++] = static_cast<uint8_t>(i);
        g.size[bits] = static_cast<uint8_t>(k);
    }
    return g;
}

constexpr byte_gather gather = make_byte_gather();

// Appends the bytes of the low 8 of `bytes` that `keep` selects; writes 8.
__attribute__((target("ssse3"))) inline uint8_t *put_kept(__m128i bytes, unsigned keep, uint8_t *out)
{
    __m128i take = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(gather.take[keep]));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(bytes, take));
    return out + gather.size[keep];
}

// A block of 16 samples in which a run too long for one count ends: its length
// is counted again, back from its end.
__attribute__((noinline)) uint8_t *put_block_with_long_run(const uint8_t *samples, int x, const uint8_t (&pairs)[32],
                                                           uint32_t keep, unsigned long_ends, uint8_t *out)
{
    for (int k = 0; k < 16; ++k) {
        if (long_ends >> k & 1) {
            int end = x + k, first = end;
            while (first > 0 && samples[first - 1] == samples[end])
                --first;
            out = put_long_run(samples[end], end + 1 - first, out);
            continue;
        }
        if (keep >> 2 * k & 1)
            *out++ = pairs[2 * k];
        if (keep >> (2 * k + 1) & 1)
            *out++ = pairs[2 * k + 1];
    }
    return out;
}

// A plane encoded sixteen samples at a time, for planes of many short runs,
// where a branch or a dependent step for each run would cost more than the work
// for every sample. Each sample gets the count byte it would have if its run ended
// there, beside it; which of those bytes are kept (the sample where a run ends,
// the count where that run needs one) is a mask, and a table of byte gathers
// puts the kept ones out 8 at a time. A run's length comes from a running
// maximum of where runs start, which sees 64 samples back (one step of it from
// block to block): a longer run is counted again when it is put out.
__attribute__((target("ssse3"))) uint8_t *encode_busy_plane(const uint8_t *samples, uint8_t *out)
{
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i last_lane = _mm_set1_epi8(15);
    const __m128i reach = _mm_set1_epi8(64);
    const __m128i start_lane = _mm_add_epi8(lane, reach);  // a start is kept as its lane + 64
    const __m128i block = _mm_set1_epi8(16);
    const __m128i ones = _mm_set1_epi8(-1);
    // The start of the run going on into the block: 64 at its first sample, 0 for
    // anything 64 or more samples before it or for none.
    __m128i start = _mm_setzero_si128();
    __m128i ended = ones;  // the block before's run ends (none before the first)
    for (int x = 0; x < line_pixels; x += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(samples + x));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(samples + x + 1));
        __m128i ends = _mm_xor_si128(_mm_cmpeq_epi8(v, next), ones);
        if (x == line_pixels - 16)
            ends = _mm_or_si128(ends, _mm_slli_si128(ones, 15));
        // A run starts after one ends; the latest start so far is each lane's.
        __m128i starts = _mm_and_si128(_mm_alignr_epi8(ends, ended, 15), start_lane);
        ended = ends;
        starts = _mm_max_epu8(starts, _mm_slli_si128(starts, 1));
        starts = _mm_max_epu8(starts, _mm_slli_si128(starts, 2));
        starts = _mm_max_epu8(starts, _mm_slli_si128(starts, 4));
        starts = _mm_max_epu8(starts, _mm_slli_si128(starts, 8));
        starts = _mm_max_epu8(starts, start);
        start = _mm_subs_epu8(_mm_shuffle_epi8(starts, last_lane), block);

        // A run's length n is lane + 65 - start, 1 to 80. Over 63 (start below
        // lane + 2) it takes more than one count; a run of 1 (start at the lane)
        // of a sample below 0xC0 takes none; the count byte is 0xC0 + n, in bytes
        // that wrap.
        __m128i too_long = _mm_and_si128(ends, _mm_cmpgt_epi8(_mm_add_epi8(lane, _mm_set1_epi8(2)), starts));
        __m128i alone = _mm_and_si128(_mm_cmpeq_epi8(starts, start_lane),
                                      _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(0xBF))), v));
        __m128i count = _mm_sub_epi8(_mm_add_epi8(lane, _mm_set1_epi8(static_cast<char>(0xC0 + 65 - 256))), starts);
        __m128i counted = _mm_andnot_si128(alone, ends);
        __m128i low = _mm_unpacklo_epi8(count, v), high = _mm_unpackhi_epi8(count, v);
        uint32_t keep = static_cast<uint32_t>(_mm_movemask_epi8(_mm_unpacklo_epi8(counted, ends))) |
                        static_cast<uint32_t>(_mm_movemask_epi8(_mm_unpackhi_epi8(counted, ends))) << 16;
        if (int long_ends = _mm_movemask_epi8(too_long)) [[unlikely]] {
            alignas(16) uint8_t pairs[32];
            _mm_store_si128(reinterpret_cast<__m128i *>(pairs), low);
            _mm_store_si128(reinterpret_cast<__m128i *>(pairs + 16), high);
            out = put_block_with_long_run(samples, x, pairs, keep, static_cast<unsigned>(long_ends), out);
            continue;
        }
        out = put_kept(low, keep & 0xFF, out);
        out = put_kept(_mm_srli_si128(low, 8), keep >> 8 & 0xFF, out);
        out = put_kept(high, keep >> 16 & 0xFF, out);
        out = put_kept(_mm_srli_si128(high, 8), keep >> 24, out);
    }
    return out;
}
#endif

uint8_t *encode_plane(const uint8_t *samples, uint8_t *out)
{
    uint64_t ends[end_words];
    int runs = find_run_ends(samples, ends);
#if defined(ZORPIC_VECTOR)
    if (runs >= busy_runs && has_ssse3())
        return encode_busy_plane(samples, out);
#else
    (void)runs;
#endif
    return encode_runs(samples, ends, out);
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

#if defined(ZORPIC_VECTOR)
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
            __m128i samples = _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(a, pick[plane][0]), _mm_shuffle_epi8(b, pick[plane][1])),
                _mm_shuffle_epi8(c, pick[plane][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(planes[plane] + x), samples);
        }
    }
}
#endif

void split_planes(const uint8_t *line, plane_buffers &planes)
{
#if defined(ZORPIC_VECTOR)
    if (has_ssse3()) {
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

void ZOR_RAW::refuse_too_many_lines()
{
    write_log_entry("Error: RAW file '%s' has more lines than a PCX file can hold", filename);
    tell("", filename, 0, " holds more lines than a PCX file can");
    err_detail.erase(0, 1);
    zorpic_err_code = ZORPIC_ERR_READ;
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
        tell("cannot open", filename, open_reason(filename, errno));
        write_log_entry("Error: Failed to open RAW file '%s' for reading", filename);
        zorpic_err_code = ZORPIC_ERR_OPEN;
        return 0;
    }
    int32_t remaining = get_filesize(raw);
    // A pipe or a device has no size: it is read to its end.
    const bool sized = remaining >= 0;
    // The PCX header counts lines in 16 bits: a RAW with more is not one picture
    // (and its length may not even fit the count of 31 bits).
    if (remaining > max_lines * line_bytes) {
        refuse_too_many_lines();
        std::fclose(raw);
        return 0;
    }
    if (on_size)
        on_size(filename, remaining);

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

    if (target.stale_removed) {
        write_log_entry("Removed %d temporary file%s of conversions that ended uncleanly", target.stale_removed,
                        target.stale_removed == 1 ? "" : "s");
        if (on_stale_removed)
            on_stale_removed(pcx_name, target.stale_removed);
    }

    // Stream buffers of 64 KiB: a screenshot then takes 15 reads and 2 writes, not
    // hundreds of each.
    static char raw_buffer[stream_buffer], pcx_buffer[stream_buffer];
    std::setvbuf(raw, raw_buffer, _IOFBF, sizeof raw_buffer);
    std::setvbuf(pcx, pcx_buffer, _IOFBF, sizeof pcx_buffer);

    bool written = put_byte(pcx, 0x0A)                          // manufacturer
                   && put_byte(pcx, 5)                          // version
                   && put_byte(pcx, 1)                          // run-length encoding
                   && put_byte(pcx, 8)                          // bits per pixel in each plane
                   && put_word(pcx, 0) && put_word(pcx, 0)      // left, top
                   && put_word(pcx, 639) && put_word(pcx, 479)  // right, bottom
                   && put_word(pcx, 300) && put_word(pcx, 300)  // dots per inch
                   && put_zeros(pcx, 48)                        // 16-colour palette
                   && put_byte(pcx, 0);                         // reserved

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
    uint8_t encoded[2 * line_bytes + 8];  // the worst case (every sample alone and >= 0xC0), and 8 written past it
    plane_buffers planes = {};
    bool read_ok = true, too_long = false;
    int32_t lines = 0, streamed = 0;
    while ((sized ? remaining > 0 : !std::feof(raw)) && written && read_ok) {
        size_t want = sized && remaining < line_bytes ? static_cast<size_t>(remaining) : line_bytes;
        size_t got = std::fread(line, 1, want, raw);
        if (got < want) {
            if (std::ferror(raw)) {
                tell("cannot read", filename, errno);
                read_ok = false;
                break;
            }
            // Cut short by another process since its size was taken.
            if (sized) {
                tell("cannot read", filename, 0, ": it ended before its size");
                read_ok = false;
                break;
            }
            if (got == 0)
                break;
        }
        if (++lines > max_lines) {
            read_ok = false;
            too_long = true;
            break;
        }
        streamed += static_cast<int32_t>(got);
        size_t size = static_cast<size_t>(encode_line(line, planes, encoded) - encoded);
        written = std::fwrite(encoded, 1, size, pcx) == size;
        if (!written)
            tell("cannot write", pcx_name, errno);
        if (sized)
            remaining -= line_bytes;
    }
    // A stream that gave nothing is no picture; one that gave some is told of as
    // a file of that size would be.
    if (!sized && written && read_ok) {
        if (streamed == 0) {
            tell("cannot read", filename, 0, ": it gave nothing");
            read_ok = false;
        } else if (on_size) {
            on_size(filename, streamed);
        }
    }
    if (written && read_ok && !(put_byte(pcx, 0x0C) && std::fflush(pcx) == 0)) {
        written = false;
        tell("cannot write", pcx_name, errno);
    }
    std::fclose(raw);

    if (!read_ok) {
        close_new_file(target, false);
        if (too_long) {
            refuse_too_many_lines();
        } else {
            write_log_entry("Error: Failed to read RAW file '%s'", filename);
            zorpic_err_code = ZORPIC_ERR_READ;
        }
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
        tell("cannot open", filename, open_reason(filename, errno));
        zorpic_err_code = ZORPIC_ERR_OPEN;
        return 0;
    }
    // A pipe or a device, which tells no size, is shown as far as one picture.
    int32_t size = get_filesize(raw);
    int32_t pixels = (size < 0 ? 640 * 480 * 3 : size) / 3;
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

int init_vesa()
{
    if (install_vesa(640, 480, 16)) {
        write_log_entry("Successfully Installed VESA Mode 640x480x16bit");
        return 1;
    }
    write_log_entry("Error: Failed to Install VESA Mode 640x480x16bit (%s)", verror_msg[verror_code]);
    std::printf("\nERROR: Failed to Init VESA Mode\n");
    std::printf("   Error Code Returned = '%s'\n", verror_msg[verror_code]);
    return 0;
}
