// The encoder's plain path and its vector path write the same bytes: the
// fuzzers' seed pictures, the sample screenshots and pictures of every density
// of runs, converted by both builds of zorraw.
#include "support/run_process.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::run_process;
using testing_support::temp_dir;
using testing_support::write_bytes;

namespace {

// A picture whose runs are about `run` samples long, some of them longer than a count holds.
std::vector<unsigned char> runs_of(int run, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<unsigned char> raw(921600);
    unsigned char value = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (random() % run == 0)
            value = static_cast<unsigned char>(random());
        raw[i] = value;
    }
    return raw;
}

TEST(PortableEncoder, WritesWhatTheVectorPathWrites)
{
    temp_dir dir;
    ASSERT_EQ(run_process(ZORSAMPLE_EXE, {".", "3"}).status, 0);
    std::vector<fs::path> raws = {"PIC001.RAW", "PIC002.RAW", "PIC003.RAW"};
    for (const auto &entry : fs::directory_iterator(ENCODER_CORPUS)) {
        fs::path copy = "seed_" + entry.path().filename().string() + ".raw";
        fs::copy_file(entry.path(), copy);
        raws.push_back(copy);
    }
    for (int run : {1, 2, 3, 8, 40, 200}) {
        fs::path name = "runs" + std::to_string(run) + ".raw";
        write_bytes(name, runs_of(run, static_cast<unsigned>(run)));
        raws.push_back(name);
    }
    for (const auto &raw : raws) {
        SCOPED_TRACE(raw.string());
        ASSERT_EQ(run_process(ZORRAW_EXE, {raw.string(), "/p:vector.pcx"}).status, 1);
        ASSERT_EQ(run_process(ZORRAW_PORTABLE_EXE, {raw.string(), "/p:portable.pcx"}).status, 1);
        EXPECT_TRUE(read_bytes("vector.pcx") == read_bytes("portable.pcx"));
    }
}

}  // namespace
