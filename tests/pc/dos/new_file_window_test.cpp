// The moment just after a new file's temporary file is made, seen from inside:
// this program has its own open(), which lets a test act right after the file is
// created, before the code that made it goes on.
#include "pc/dos/dos_files.h"

#include "support/temp_dir.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Called with the path and handle of each file created with O_EXCL.
std::function<void(const char *, int)> just_created;
}  // namespace

extern "C" int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    int handle = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
    if (handle >= 0 && (flags & O_EXCL) && just_created) {
        int saved = errno;
        just_created(path, handle);
        errno = saved;
    }
    return handle;
}

namespace {

using testing_support::listing;
using testing_support::read_text;
using testing_support::temp_dir;

void write_text(const char *path, const std::string &text)
{
    testing_support::write_bytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

class NewFileWindow : public ::testing::Test {
protected:
    void TearDown() override { just_created = nullptr; }
    temp_dir dir;
};

// A signal that comes the moment the temporary file exists, before anything else
// happens, still takes it with it.
TEST_F(NewFileWindow, SignalJustAfterTheTemporaryFileIsMadeRemovesIt)
{
    write_text("OUT.PCX", "old");
    const auto before = listing(".");
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                just_created = [signal_number](const char *, int) { ::raise(signal_number); };
                pc::dos_new_file file;
                pc::dos_fopen_new("out.pcx", "wb", file);
                std::_Exit(2);
            },
            ::testing::KilledBySignal(signal_number), "");
        EXPECT_EQ(listing("."), before) << signal_number;
        EXPECT_EQ(read_text("OUT.PCX"), "old");
    }
}

// The temporary file is never open to more than the file it replaces: one who
// opened it early would read the new file through a mode the old one denied.
TEST_F(NewFileWindow, TemporaryFileIsNeverWiderOpenThanItsTarget)
{
    mode_t old_umask = ::umask(022);
    for (mode_t mode : {0600, 0640, 0660, 04755, 02750}) {  // set-ID bits survive the change of owner
        write_text("OUT.PCX", "old");
        ASSERT_EQ(::chmod("OUT.PCX", mode), 0);
        mode_t at_creation = 07777;
        just_created = [&](const char *, int handle) {
            struct stat st;
            if (::fstat(handle, &st) == 0)
                at_creation = st.st_mode & 07777;
        };
        pc::dos_new_file file;
        ASSERT_NE(pc::dos_fopen_new("out.pcx", "wb", file), nullptr);
        ASSERT_FALSE(file.temp_path.empty());
        EXPECT_EQ(at_creation & ~mode, 0u) << std::oct << at_creation << " for " << mode;
        ASSERT_EQ(pc::dos_close_new(file, true), 0);
        struct stat st;
        ASSERT_EQ(::stat("OUT.PCX", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    // A file not there before is made as any new file is, the umask applied.
    just_created = nullptr;
    pc::dos_new_file file;
    ASSERT_NE(pc::dos_fopen_new("new.pcx", "wb", file), nullptr);
    ASSERT_EQ(pc::dos_close_new(file, true), 0);
    struct stat st;
    ASSERT_EQ(::stat("new.pcx", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ::umask(old_umask);
}

}  // namespace
