// In a freshly forked child: sets the environment and runs the program; never returns.
#pragma once
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testing_support {

using environment = std::vector<std::pair<std::string, std::string>>;

[[noreturn]] inline void exec_program(const std::string &program, const std::vector<std::string> &args,
                                      const environment &env)
{
    for (const auto &[name, value] : env)
        ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace testing_support
