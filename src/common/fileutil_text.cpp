#include "common/fileutil.h"

#include <cstddef>

namespace {

constexpr int32_t largest_file = 65000;
constexpr size_t piece = 1000;

bool blank(int c) { return c == ' ' || c == '\t'; }

// Stores characters from c on until one that ends() or the end of the file,
// which is left in c. Past the limit the character read is lost: only then is
// the text too long, so one of exactly max_len characters is not.
template <typename Ends>
int read_piece(FILE *f, int &c, char *buffer, const int max_len, Ends ends, const char *caller)
{
    const int limit = max_len < 0 ? 0 : max_len;
    int count = 0;
    bool too_long = false;
    for (; c != EOF && !ends(c); c = std::fgetc(f)) {
        if (!buffer)
            continue;
        if (count >= limit) {
            too_long = true;
            break;
        }
        buffer[count++] = static_cast<char>(c);
    }
    if (buffer)
        buffer[count] = 0;
    if (c == EOF)
        return READ_EOF;
    if (too_long) {
        write_log_entry("Max string length exceeded, %d - %s()", max_len, caller);
        return READ_TOO_LONG;
    }
    return READ_OK;
}

}  // namespace

int read_eol(FILE *f, char *buffer, const int max_len)
{
    int c = std::fgetc(f);
    auto line_end = [](int k) { return k == '\n'; };
    return read_piece(f, c, buffer, max_len, line_end, "read_eol");
}

int read_word(FILE *f, char *buffer, const int max_len)
{
    int c;
    while (blank(c = std::fgetc(f))) {
    }
    auto word_end = [](int k) { return k == '\n' || blank(k); };
    int status = read_piece(f, c, buffer, max_len, word_end, "read_word");
    return status == READ_OK && c == '\n' ? READ_EOL : status;
}

char *read_file(const char *name)
{
    FILE *f = openfile(name, "rb", false);
    if (!f)
        return nullptr;
    int32_t size = get_filesize(f);
    if (size > largest_file) {
        std::fclose(f);
        file_bug("ERROR: *read_file() can only read files less than 65000b in size!", "Filename = '%s' (%d)", name,
                 static_cast<int>(size));
    }
    if (size < 0) {
        std::fclose(f);
        return nullptr;
    }
    // The spare zeros end a text file; the size the file gave is all that is
    // read, so a file that says less than it holds (those under /proc say 0)
    // cannot run past the block.
    auto *block = static_cast<char *>(create_ptr(static_cast<uint16_t>(size + 16), nullptr));
    size_t wanted = static_cast<size_t>(size);
    size_t done = 0;
    while (done < wanted) {
        size_t ask = wanted - done < piece ? wanted - done : piece;
        size_t got = std::fread(block + done, 1, ask, f);
        done += got;
        if (got < ask)
            break;
    }
    std::fclose(f);
    return block;
}
