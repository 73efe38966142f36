// libFuzzer target: RAW files of any size and content converted to PCX, the output
// compared byte for byte with a plain encoder written from the file format alone.
#include "converter/zorpic.h"

#include "scratch_folder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string scratch;

// One line of 1920 bytes at a time, the buffer zeroed at first and not between
// reads; each plane of each line run-length encoded on its own, runs up to 63.
std::vector<uint8_t> reference_pcx(const std::vector<uint8_t> &raw)
{
    std::vector<uint8_t> out = {0x0A, 5, 1, 8, 0, 0, 0, 0, 0x7F, 0x02, 0xDF, 0x01, 0x2C, 0x01, 0x2C, 0x01};
    out.resize(65, 0);
    out.insert(out.end(), {3, 0x80, 0x02, 1, 0});
    out.resize(128, 0);
    uint8_t line[1920] = {};
    for (size_t at = 0; at < raw.size(); at += 1920) {
        size_t got = raw.size() - at < 1920 ? raw.size() - at : 1920;
        std::memcpy(line, raw.data() + at, got);
        for (int plane = 0; plane < 3; ++plane) {
            int p = plane;
            while (p < 1920) {
                uint8_t v = line[p];
                int n = 0;
                while (p < 1920 && line[p] == v && n < 63) {
                    p += 3;
                    ++n;
                }
                if (n > 1 || v >= 0xC0)
                    out.push_back(static_cast<uint8_t>(0xC0 + n));
                out.push_back(v);
            }
        }
    }
    out.push_back(0x0C);
    return out;
}

std::vector<uint8_t> read_all(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratch = enter_scratch_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    std::vector<uint8_t> raw;
    if (in.ConsumeIntegral<uint8_t>() >= 32) {
        raw = in.ConsumeRemainingBytes<uint8_t>();
    } else {
        // A large file: the rest of the input repeated, up to beyond a full picture.
        size_t length = in.ConsumeIntegralInRange<size_t>(0, 1920 * 490);
        std::vector<uint8_t> pattern = in.ConsumeRemainingBytes<uint8_t>();
        raw.resize(length);
        for (size_t i = 0; i < length && !pattern.empty(); ++i)
            raw[i] = pattern[i % pattern.size()];
    }
    {
        std::ofstream out("FZ.RAW", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(raw.data()), static_cast<std::streamsize>(raw.size()));
    }
    ZOR_RAW picture;
    picture.set_filename("fz.raw");
    if (picture.write_pcx("FZ.PCX") != 1 || zorpic_err_code != ZORPIC_ERR_NONE) {
        std::fprintf(stderr, "zorpic_fuzz: the conversion failed (%d)\n", zorpic_err_code);
        std::abort();
    }
    if (read_all("FZ.PCX") != reference_pcx(raw)) {
        std::fprintf(stderr, "zorpic_fuzz: the PCX file differs from the reference encoding\n");
        std::abort();
    }
    // Nothing but the two files: no temporary file stays behind.
    int entries = 0;
    for (auto &e : std::filesystem::directory_iterator(scratch)) {
        (void)e;
        ++entries;
    }
    if (entries != 2) {
        std::fprintf(stderr, "zorpic_fuzz: %d files in the folder, not 2\n", entries);
        std::abort();
    }
    return 0;
}
