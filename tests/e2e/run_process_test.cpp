// The runner of the built programs: one that hangs must fail its test, not hold
// the whole run up.
#include "support/run_process.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Whether the process runs still (a zombie has ended).
bool running(const std::string &pid)
{
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    auto after_name = line.rfind(')');
    return after_name != std::string::npos && after_name + 2 < line.size() && line[after_name + 2] != 'Z';
}

TEST(RunProcess, AProgramThatHangsIsStoppedWithWhatItStarted)
{
    testing_support::process_options quick;
    quick.time_limit = 500ms;
    // clang-format off
    struct {
        const char *script;
    } cases[] = {
        {"echo started; exec sleep 1000"},
        {"sleep 1000 & echo $!; wait"},  // a child of its own holds the output open
        {"exec >/dev/null 2>&1; echo started; exec sleep 1000"},  // output closed, still running
    };
    // clang-format on
    for (const auto &c : cases) {
        auto begun = std::chrono::steady_clock::now();
        auto r = testing_support::run_process("/bin/sh", {"-c", c.script}, quick);
        EXPECT_TRUE(r.timed_out) << c.script;
        EXPECT_EQ(r.status, -1) << c.script;
        EXPECT_LT(std::chrono::steady_clock::now() - begun, 60s) << c.script;
        if (r.out != "started\n") {  // the child's number: it must be gone too
            std::string child = r.out.substr(0, r.out.find('\n'));
            for (int i = 0; i < 100 && running(child); ++i)
                std::this_thread::sleep_for(20ms);
            EXPECT_FALSE(running(child)) << c.script;
        }
    }
    auto r = testing_support::run_process("/bin/sh", {"-c", "echo done; exit 3"}, quick);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "done\n");
}

}  // namespace
