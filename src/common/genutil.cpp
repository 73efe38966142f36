#include "common/genutil.h"

#include "common/author.h"
#include "pc/conio.h"
#include "pc/farheap.h"
#include "pc/rtl_errors.h"
#include "pc/video_bios.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void bug(const char *message, const char *format, ...)
{
    int error = errno;  // before the report's own calls can change it

    pc::regs r;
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
    std::printf("farheapcheck() = %1d   farcoreleft = %ld\n", pc::farheapcheck(),
                static_cast<long>(pc::farcoreleft()));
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
    std::exit(0);
}

namespace {

void *allocate(uint32_t size, const char *detail)
{
    void *block = pc::farmalloc(size);
    if (!block)
        bug("Could not allocate memory for pointer!", detail, static_cast<int>(size));
    return block;
}

char *copy_text(const char *text, void *old, const char *detail)
{
    pc::farfree(old);
    if (!text)
        return nullptr;
    size_t size = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(allocate(static_cast<uint32_t>(size), detail));
    std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

char *create_ptr(const char *text, void *old)
{
    return copy_text(text, old, "create_ptr() - *temp_ptr (%d)");
}

char *create_farptr(const char *text, void *old)
{
    return copy_text(text, old, "create_farptr() - *temp_ptr (%d)");
}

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
