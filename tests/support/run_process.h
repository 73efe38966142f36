// Runs a program as a user would: in a directory, with arguments, and collects
// its exit status and standard output.
#pragma once
#include "support/as_a_user.h"
#include "support/exec_program.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

struct process_result {
    int status = -1;  // the exit status, or -1 when the process did not exit
    std::string out;
    std::string err;         // standard error
    bool timed_out = false;  // stopped at the time limit
};

struct process_options {
    environment env;                        // added to the environment
    std::optional<rlim_t> file_size_limit;  // bytes; SIGXFSZ is then ignored
    bool size_signal_default = false;       // SIGXFSZ left at its default, as a shell leaves it
    bool as_a_user = false;                 // as nobody when the tests run as root
    // A program that hangs is stopped here, with all it started, and fails its
    // test instead of holding the run up: far beyond any run's real time.
    std::chrono::milliseconds time_limit{std::chrono::minutes(2)};
};

inline process_result run_process(const std::string &program, const std::vector<std::string> &args,
                                  const process_options &options = {})
{
    int pipe_fds[2], err_fds[2];
    if (::pipe(pipe_fds) != 0)
        return {};
    if (::pipe(err_fds) != 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return {};
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);  // its own group, so that a time-out stops what it started too
        ::dup2(pipe_fds[1], 1);
        ::dup2(err_fds[1], 2);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        ::close(err_fds[0]);
        ::close(err_fds[1]);
        int null_fd = ::open("/dev/null", O_RDONLY);
        ::dup2(null_fd, 0);
        if (options.file_size_limit) {
            std::signal(SIGXFSZ, options.size_signal_default ? SIG_DFL : SIG_IGN);
            rlimit limit{*options.file_size_limit, *options.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.as_a_user && !drop_to_a_user())
            ::_exit(126);
        exec_program(program, args, options.env);
    }
    ::close(pipe_fds[1]);
    ::close(err_fds[1]);
    process_result result;
    char buffer[4096];
    pollfd fds[2] = {{pipe_fds[0], POLLIN, 0}, {err_fds[0], POLLIN, 0}};
    std::string *into[2] = {&result.out, &result.err};
    int open_pipes = 2;
    auto deadline = std::chrono::steady_clock::now() + options.time_limit;
    auto stop = [&] {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        result.timed_out = true;
    };
    while (open_pipes > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            stop();
            break;
        }
        int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    for (auto &f : fds)
        if (f.fd >= 0)
            ::close(f.fd);
    int status = 0;
    // A program that closed its output but goes on is held to the same limit.
    if (!result.timed_out) {
        int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (exited >= 0) {
            pollfd p{exited, POLLIN, 0};
            int ready = 0;
            do {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                  std::chrono::steady_clock::now());
                ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 60000)))
                                         : 0;
                if (ready == 0 && std::chrono::steady_clock::now() >= deadline)
                    stop();
            } while (!result.timed_out && (ready == 0 || (ready < 0 && errno == EINTR)));
            ::close(exited);
        }
    }
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace testing_support
