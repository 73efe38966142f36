/*
 * Loads and saves palettes, shade tables and fonts as raw bytes. The loaders open through
 * openfile() and treat a short read as a logged warning, still returning 1. Both savers pass their
 * bytes to write_whole(), which reports success only when the writing and the closing both
 * succeed.
 */
#include "common/fileutil.h"

#include "pc/rtl/farheap.h"

#include <cstddef>

namespace {

constexpr size_t palette_bytes = 768;
constexpr size_t palette_block = 770;
constexpr size_t shade_table_bytes = 256;
constexpr int most_shade_levels = 255;   // what the count byte holds
constexpr int32_t largest_font = 65534;  // the block is one byte longer

void read_short(const char *name, size_t wanted)
{
    write_log_entry("Warning: File read came up short");
    write_log_entry("     File '%s' attempted to read %d bytes", name, static_cast<int>(wanted));
}

// The bytes go to a new file that takes the old one's place only once all of
// them are on disk, so a full disk leaves the old file as it was.
int write_whole(const char *name, const unsigned char *header, size_t header_size, const unsigned char *data,
                size_t size, const char *warning, const char *detail)
{
    pc::dos_new_file target;
    FILE *f = openfile_new(name, "wb", false, target);
    if (!f)
        return 0;
    // A size of 0 skips the second write, so data may then be null, as save_pal() passes it.
    bool written = std::fwrite(header, 1, header_size, f) == header_size &&
                   (size == 0 || std::fwrite(data, 1, size, f) == size);
    // Buffered bytes meet a full disk only as the file closes.
    bool kept = close_new_file(target, written) != 0;
    if (written && kept)
        return 1;
    // Both failures end here, after close_new_file() has been told whether to keep or discard the
    // new file.
    write_log_entry("%s", warning);
    write_log_entry(detail, name, static_cast<int>(header_size + size));
    return 0;
}

}  // namespace

// The old *palette is passed to create_ptr(), which frees it, so it must be null or a far heap
// block on entry. The new block starts zeroed, so whatever a short file does not fill stays zero.
int load_pal(const char *name, unsigned char **palette)
{
    FILE *f = openfile(name, "rb", false);
    if (!f)
        return 0;
    *palette = static_cast<unsigned char *>(create_ptr(static_cast<uint16_t>(palette_block), *palette));
    if (std::fread(*palette, 1, palette_bytes, f) < palette_bytes)
        read_short(name, palette_bytes);
    std::fclose(f);
    return 1;
}

int save_pal(const char *name, const unsigned char *palette)
{
    return write_whole(name, palette, palette_bytes, nullptr, 0, "Warning: File write came up short",
                       "     File '%s' attempted to write %d bytes");
}

int load_shadetable(const char *name, unsigned char *table, const int levels)
{
    FILE *f = openfile(name, "rb", false);
    if (!f)
        return 0;
    int file_levels = std::fgetc(f);
    // An empty file has no count byte; the table is left untouched and the result is still 1.
    if (file_levels == EOF) {
        read_short(name, 1);
        std::fclose(f);
        return 1;
    }
    if (file_levels != levels) {
        write_log_entry("Error: SHD file contains a different number of shade levels!");
        write_log_entry("     SHD Levels = %d,  File '%s' has %d levels.", levels, name, file_levels);
    }
    // No more than the caller's table holds.
    int read_levels = file_levels < levels ? file_levels : levels;
    // With 16 levels asked for and 20 in the file, 16 * 256 = 4096 bytes are read. With 8 in the
    // file, 2048 are read and the rest of the table keeps its contents. A negative levels reads
    // nothing.
    size_t wanted = read_levels > 0 ? static_cast<size_t>(read_levels) * shade_table_bytes : 0;
    if (wanted > 0 && std::fread(table, 1, wanted, f) < wanted)
        read_short(name, wanted);
    std::fclose(f);
    return 1;
}

int save_shadetable(const char *name, unsigned char *table, const int levels)
{
    // The check must precede the cast to one byte, where 256 would turn into 0.
    if (levels < 0 || levels > most_shade_levels) {
        write_log_entry("Error: %d shade levels do not fit in SHD file '%s'", levels, name);
        return 0;
    }
    const unsigned char count = static_cast<unsigned char>(levels);
    return write_whole(name, &count, 1, table, static_cast<size_t>(levels) * shade_table_bytes,
                       "Warning: File write came up short!", "     File '%s' attempted to write %d bytes.");
}

int load_font(const char *name, unsigned char **font)
{
    FILE *f = openfile(name, "rb", false);
    if (!f)
        return 0;
    int32_t size = get_filesize(f);
    // The limit keeps size + 1 within the 16-bit argument of create_ptr(): 65534 + 1 = 65535. A
    // refused file leaves *font as it was; otherwise create_ptr() frees the old block and zeroes
    // the new one, which supplies the final zero byte.
    if (size < 0 || size > largest_font) {
        if (size > largest_font)
            write_log_entry("Error: Font file '%s' is too large (%ld bytes)", name, static_cast<long>(size));
        std::fclose(f);
        return 0;
    }
    *font = static_cast<unsigned char *>(create_ptr(static_cast<uint16_t>(size + 1), *font));
    if (std::fread(*font, 1, static_cast<size_t>(size), f) < static_cast<size_t>(size))
        read_short(name, static_cast<size_t>(size));
    std::fclose(f);
    return 1;
}
