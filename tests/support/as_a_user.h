// What a test runs as an ordinary user: as nobody when the tests run as root (as
// CI does), so that what root may always do is refused there too; as the user
// who runs them otherwise.
#pragma once
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

constexpr uid_t nobody = 65534;

// In a child process, before it does the work: false where root could not
// become nobody.
inline bool drop_to_a_user()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

// Runs check in a child process as an ordinary user. Its result.
inline bool as_a_user(const std::function<bool()> &check)
{
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(drop_to_a_user() ? (check() ? 0 : 1) : 2);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A test's own directory, which the user must be able to enter and write in.
inline void open_to_all(const std::filesystem::path &dir)
{
    std::filesystem::permissions(dir, std::filesystem::perms::all);
}

}  // namespace testing_support
