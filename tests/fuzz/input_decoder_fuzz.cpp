// libFuzzer target: any bytes, in any split, with time-outs anywhere.
#include "pc/host/input_decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    pc::host::input_decoder d;
    std::vector<pc::host::input_event> out;
    size_t at = 0;
    while (at < size) {
        // The first byte of each piece sets its length and whether a time-out follows.
        size_t n = 1 + data[at] % 16;
        bool time_out = data[at] & 0x80;
        ++at;
        n = n < size - at ? n : size - at;
        d.feed(reinterpret_cast<const char *>(data + at), n, out);
        if (time_out)
            d.time_out(out);
        at += n;
        out.clear();
    }
    d.time_out(out);
    return d.pending() ? __builtin_trap(), 0 : 0;
}
