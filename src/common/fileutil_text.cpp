#include "common/fileutil.h"

#include <cstddef>

namespace {

constexpr int32_t largest_file = 65000;
constexpr size_t piece = 1000;

bool blank(int c)
{
    return c == ' ' || c == '\t';
}

// Keeps c while there is room. A character past the limit is read and lost;
// the limit reached exactly is no overflow.
bool keep(int c, char *buffer, int max_len, int &count)
{
    if (!buffer)
        return true;
    if (count >= max_len)
        return false;
    buffer[count++] = static_cast<char>(c);
    return true;
}

int limit_of(int max_len)
{
    return max_len < 0 ? 0 : max_len;
}

}  // namespace

int read_eol(FILE *f, char *buffer, const int max_len)
{
    int limit = limit_of(max_len);
    int count = 0;
    int c;
    bool kept = true;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
        if (!(kept = keep(c, buffer, limit, count)))
            break;
    }
    if (buffer)
        buffer[count] = 0;
    if (c == EOF)
        return READ_EOF;
    if (!kept) {
        write_log_entry("Max string length exceeded, %d - read_eol()", max_len);
        return READ_TOO_LONG;
    }
    return READ_OK;
}

int read_word(FILE *f, char *buffer, const int max_len)
{
    int limit = limit_of(max_len);
    int count = 0;
    int c;
    while (blank(c = std::fgetc(f))) {
    }
    bool kept = true;
    for (; c != EOF && c != '\n' && !blank(c); c = std::fgetc(f)) {
        if (!(kept = keep(c, buffer, limit, count)))
            break;
    }
    if (buffer)
        buffer[count] = 0;
    if (c == EOF)
        return READ_EOF;
    if (!kept) {
        write_log_entry("Max string length exceeded, %d - read_word()", max_len);
        return READ_TOO_LONG;
    }
    return c == '\n' ? READ_EOL : READ_OK;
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
