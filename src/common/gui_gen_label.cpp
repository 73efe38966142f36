#include "common/gui_gen.h"

#include "pc/rtl/farheap.h"

#include <cstring>

LABEL_TYPE::LABEL_TYPE() { gui_type = GUI_TYPE_LABEL; }

LABEL_TYPE::~LABEL_TYPE() { destroy(); }

int LABEL_TYPE::move(int new_x, int new_y)
{
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
    return 1;
}

// Copied before the old text goes: the new one may be the label's own.
void LABEL_TYPE::change_text(const char *new_text)
{
    char *copy = create_farptr(new_text ? new_text : "", nullptr);
    destroy();
    text = copy;
    size_t n = std::strlen(text);
    length = static_cast<int16_t>(n > INT16_MAX ? INT16_MAX : n);
}

void LABEL_TYPE::destroy()
{
    pc::farfree(text);
    text = nullptr;
    length = 0;
}
