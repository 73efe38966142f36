/*
 * Holds the shared helpers: the fatal error report, far heap allocation, in-place string editing,
 * small arithmetic and text screen queries. The create functions free the block they replace, then
 * get the new one through allocate(), which ends in bug() on failure, so their callers see null
 * only for a null text or a zero size. The string editors work in the caller's buffer and do not
 * check its capacity.
 */
#include "common/genutil.h"

#include "common/author.h"
#include "pc/bios/video_bios.h"
#include "pc/rtl/conio.h"
#include "pc/rtl/farheap.h"
#include "pc/rtl/rtl_errors.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// bug() uses this as a printf format with err_header_version as its argument; while it is null no
// heading is printed.
const char *err_header_string = nullptr;
const char *err_header_version = nullptr;

int16_t err_code = 0;
int16_t ext_err_code = 0;
const char *const err_desc[5] = {
    "Read past End of File",
    "Invalid File Type",
    "Not Enough Data To Read",
    "Overflow error (array, pointer, or numerical)",
    "",
};
int16_t max_string_length = 101;
int16_t open_bug = 1;
int16_t bug_reported = 0;

void bug(const char *message, const char *format, ...)
{
    int error = errno;  // before the report's own calls can change it

    pc::regs r;
    // Function 0 of the video interrupt with mode 3 selects 80-column colour text, so the report
    // can be read even if the program was in a graphics mode.
    r.ax = 0x0003;
    pc::int10(r);
    pc::textmode(pc::C80);
    pc::clrscr();

    if (err_header_string)
        std::printf(err_header_string, err_header_version);
    std::printf("An error has occured.  You should record this information along with\n");
    std::printf("conditions before the crash (filenames, actions, etc...), system info\n");
    std::printf("(CPU type, OS, memory, etc...) and send a bug report to...\n");
    std::printf("%17s%s\n\n", "", author_contact);
    std::printf("farheapcheck() = %1d   farcoreleft = %ld\n", pc::farheapcheck(), static_cast<long>(pc::farcoreleft()));
    // The range is checked before the error number is used to look up a message.
    if (error >= 0 && error < pc::sys_nerr())
        std::printf("System Error Code = %s (%d)\n\n", pc::sys_errlist(error), error);
    std::printf("BUG: %s\n", message);
    if (format) {
        std::printf("    ");
        va_list args;
        va_start(args, format);
        std::vprintf(format, args);
        va_end(args);
    }
    std::printf("\n\n\n");
    // Set before exit(), so that functions registered with atexit() can already see it.
    bug_reported = 1;
    std::exit(0);
}

namespace {

void *allocate(size_t size, const char *detail)
{
    // A size the far heap cannot count is a request it cannot meet.
    void *block = size <= UINT32_MAX ? pc::farmalloc(static_cast<uint32_t>(size)) : nullptr;
    // farmalloc() was not called for such a size, so errno is set here for bug() to report.
    if (!block && size > UINT32_MAX)
        errno = ENOMEM;
    if (!block)
        bug("Could not allocate memory for pointer!", detail, static_cast<int>(size));
    return block;
}

// The old block is freed before text is read, so text must not point into it. A null text still
// frees old. "ab" with suffix "cd" takes 5 bytes, the last copied along with the suffix as its
// final zero.
char *copy_text(const char *text, const char *suffix, void *old, const char *detail)
{
    pc::farfree(old);
    if (!text)
        return nullptr;
    size_t length = std::strlen(text), extra = std::strlen(suffix);
    auto *copy = static_cast<char *>(allocate(length + extra + 1, detail));
    std::memcpy(copy, text, length);
    std::memcpy(copy + length, suffix, extra + 1);
    return copy;
}

}  // namespace

char *create_ptr(const char *text, void *old) { return copy_text(text, "", old, "create_ptr() - *temp_ptr (%d)"); }

char *create_farptr(const char *text, void *old)
{
    return copy_text(text, "", old, "create_farptr() - *temp_ptr (%d)");
}

char *create_ptr_cat(const char *text, const char *suffix, void *old)
{
    return copy_text(text, suffix ? suffix : "", old, "create_ptr() - *temp_ptr (%d)");
}

// The whole block is zeroed, and load_font() relies on this for its last byte. create_farptr()
// clears only the first byte. A size of 0 just frees old.
void *create_ptr(uint16_t size, void *old)
{
    pc::farfree(old);
    if (size == 0)
        return nullptr;
    void *block = allocate(size, "create_ptr() - *temp_ptr (%d)");
    std::memset(block, 0, size);
    return block;
}

void *create_farptr(uint16_t size, void *old)
{
    pc::farfree(old);
    if (size == 0)
        return nullptr;
    void *block = allocate(size, "create_farptr() - *temp_ptr (%d)");
    static_cast<char *>(block)[0] = 0;
    return block;
}

void chradd(char *str, int16_t pos, char c)
{
    size_t length = std::strlen(str);
    if (pos < 0 || static_cast<size_t>(pos) > length)
        return;
    // The count includes the final zero: adding 'c' at 2 in "abd" moves "d" and the zero, giving
    // "abcd". A pos equal to the length appends. The buffer needs room for one more character.
    std::memmove(str + pos + 1, str + pos, length - static_cast<size_t>(pos) + 1);
    str[pos] = c;
}

void chrcat(char *str, char c)
{
    size_t length = std::strlen(str);
    str[length] = c;
    str[length + 1] = '\0';
}

void chrdel(char *str, int16_t pos)
{
    size_t length = std::strlen(str);
    if (pos < 0 || static_cast<size_t>(pos) >= length)
        return;
    // One byte fewer than the tail with its zero is moved: deleting at 1 in "abcd" moves "cd" and
    // the zero, 3 bytes.
    std::memmove(str + pos, str + pos + 1, length - static_cast<size_t>(pos));
}

// The result points into the same string, so a heap block must still be freed through the original
// pointer.
char *lstrip(char *str)
{
    if (!str)
        return nullptr;
    while (*str == ' ' || *str == '\t')
        ++str;
    return str;
}

char *rstrip(char *str)
{
    if (!str)
        return nullptr;
    size_t length = std::strlen(str);
    while (length > 0 && (str[length - 1] == ' ' || str[length - 1] == '\t'))
        --length;
    str[length] = '\0';
    return str;
}

// Raises the first letter and each character after a run of spaces; the others keep their case, so
// "the  red fOX" becomes "The  Red FOX". After trailing spaces p stands on the final zero, which
// toupper() leaves alone, and the search ends.
char *strprop(char *str)
{
    if (!str)
        return nullptr;
    str[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(str[0])));
    char *p = str;
    while ((p = std::strchr(p, ' ')) != nullptr) {
        while (*p == ' ')
            ++p;
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    return str;
}

char *strcpy_b(char *dst, const char *src, int16_t n)
{
    if (n > 0)
        std::memcpy(dst, src, static_cast<size_t>(n));
    return dst;
}

// Compares raw bytes, so zeros do not end the search. With buflen 10 and patlen 3 the last
// position tried is 7. A negative start counts as 0.
int32_t strstr_b(const char *buf, const char *pattern, int32_t buflen, int16_t patlen, int32_t start)
{
    for (int32_t p = start < 0 ? 0 : start; p + patlen <= buflen; ++p)
        if (std::memcmp(buf + p, pattern, static_cast<size_t>(patlen)) == 0)
            return p;
    return -1;
}

// Stores the two raw bytes, low one first, not hex digits: 0x4142 gives "BA". The buffer needs 3
// bytes, and 5 in long_to_hex().
void int_to_hex(uint16_t value, char *buf)
{
    buf[0] = static_cast<char>(value & 0xFF);
    buf[1] = static_cast<char>(value >> 8);
    buf[2] = 0;
}

void long_to_hex(uint32_t value, char *buf)
{
    for (int i = 0; i < 4; ++i)
        buf[i] = static_cast<char>(value >> (8 * i) & 0xFF);
    buf[4] = 0;
}

int16_t iscomment(char c) { return c == ';' || c == '#'; }

int16_t isprintable(char c) { return c >= 32 && c <= 126; }

// strchr() also finds the final zero of its string, so a zero character must be excluded first.
int16_t ispunctuation(unsigned char c) { return (c != 0 && std::strchr(".,;:?!()[]-'`\" ", c) != nullptr) || c >= 252; }

// The right and bottom edges are outside: left 10 with width 5 covers 10 to 14.
int16_t iscontained(int16_t x, int16_t y, int16_t left, int16_t top, int16_t width, int16_t height)
{
    return left <= x && x < left + width && top <= y && y < top + height;
}

// Tests whether c lies within b of a, ends included: a 10 and b 3 accept 7 to 13.
int16_t range(int16_t a, int16_t b, int16_t c) { return a - b <= c && c <= a + b; }

uint16_t maximum(uint16_t a, uint16_t b) { return a > b ? a : b; }

int16_t sign(int16_t x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

void swap(int16_t &a, int16_t &b)
{
    // a and b must be different variables. From 5 and 3, a becomes 6, b becomes 5, then a becomes
    // 3.
    a ^= b;
    b ^= a;
    a ^= b;
}

int16_t pow2(int16_t n)
{
    if (n <= 0)
        return 1;
    // 15 sets the sign bit, so the result is -32768; larger powers do not fit and give 0.
    return n > 15 ? 0 : static_cast<int16_t>(static_cast<uint16_t>(1u << n));
}

int32_t powl2(int16_t n)
{
    if (n <= 0)
        return 1;
    return n > 30 ? 0 : static_cast<int32_t>(1L << n);
}

int16_t get_textattr()
{
    pc::text_info info;
    pc::gettextinfo(info);
    return info.attribute;
}

int16_t get_text_color() { return get_textattr() & 0x0F; }

// All four high bits are kept, so the result runs from 0 to 15: attribute 0x1F gives background 1
// and text colour 15.
int16_t get_back_color() { return (get_textattr() >> 4) & 0x0F; }

namespace {
uint8_t cell_attribute(int16_t x, int16_t y)
{
    // A text cell is a character byte followed by its attribute byte.
    uint8_t cell[2] = {0, 0};
    pc::gettext(x, y, x, y, cell);
    return cell[1];
}
}  // namespace

int16_t get_char_textcolor(int16_t x, int16_t y) { return cell_attribute(x, y) & 0x0F; }

int16_t get_char_backcolor(int16_t x, int16_t y) { return (cell_attribute(x, y) >> 4) & 0x0F; }

int16_t get_screenwidth()
{
    pc::text_info info;
    pc::gettextinfo(info);
    return info.screenwidth;
}

int16_t get_screenheight()
{
    pc::text_info info;
    pc::gettextinfo(info);
    return info.screenheight;
}

// Gives the longest line, not the total: "ab\ncde" gives 3. The break itself is not counted.
int16_t w_strlen(const char *str)
{
    if (!str)
        return 0;
    int16_t longest = 0, current = 0;
    for (; *str; ++str) {
        if (*str == '\n') {
            current = 0;
        } else if (++current > longest) {
            longest = current;
        }
    }
    return longest;
}

int16_t w_strhgt(const char *str)
{
    if (!str || !*str)
        return 0;
    // Lines are breaks plus one, so "ab\n" counts as 2, while an empty string has already returned
    // 0.
    int16_t lines = 1;
    for (; *str; ++str)
        lines = static_cast<int16_t>(lines + (*str == '\n'));
    return lines;
}
