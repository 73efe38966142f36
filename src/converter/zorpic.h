// RAW screenshots (640 x 480, 3 bytes a pixel, no header) and their PCX export.
#pragma once
#include <cstdint>

enum : int16_t {
    ZORPIC_ERR_NONE = 0,
    ZORPIC_ERR_READ = 1,
    ZORPIC_ERR_WRITE = 2,
    ZORPIC_ERR_OPEN = 3,
    ZORPIC_ERR_NO_VESA = 4,
    ZORPIC_ERR_NO_FILE = 5,
};

extern int16_t zorpic_err_code;
extern const char *const zorpic_err_msg[6];
// The last failure's file and the system's reason, for a line on the console:
// "cannot open 'pic9.raw': No such file or directory". Empty after a success.
const char *zorpic_err_detail();

// Sets the mode pictures are shown in, 640 x 480 with 16 bits a pixel. A
// failure is logged and its reason printed on the console; 1 on success.
int init_vesa();

class ZOR_RAW {
public:
    ZOR_RAW() = default;
    ~ZOR_RAW() { destroy(); }
    ZOR_RAW(const ZOR_RAW &) = delete;
    ZOR_RAW &operator=(const ZOR_RAW &) = delete;

    void destroy();
    void set_filename(const char *name);  // null keeps the old name
    // 1 on success; 0 with the reason in zorpic_err_code.
    int write_pcx(const char *pcx_name);
    // Draws the picture in the VESA mode set, one 1:5:5:5 word a pixel. A name
    // replaces the stored one; null shows the stored file. 1 on success.
    int display(const char *name);

    char *filename = nullptr;
    // Told the RAW's size once write_pcx has it open, before anything is written
    // (-1 for a pipe or a device, which is read to its end, and then told again
    // of what it held).
    void (*on_size)(const char *name, int32_t size) = nullptr;
    // Told how many temporary files of conversions that ended uncleanly (killed)
    // were removed beside the PCX.
    void (*on_stale_removed)(const char *pcx_name, int count) = nullptr;

private:
    void refuse_too_many_lines();
};
