#include "common/gui_gen.h"

#include "pc/farheap.h"

#include <cstring>

LABEL_TYPE::LABEL_TYPE() { gui_type = GUI_TYPE_LABEL; }

LABEL_TYPE::~LABEL_TYPE() { destroy(); }

int LABEL_TYPE::move(int new_x, int new_y)
{
    x = static_cast<int16_t>(new_x);
    y = static_cast<int16_t>(new_y);
    return 1;
}

void LABEL_TYPE::change_text(const char *new_text)
{
    destroy();
    text = create_farptr(new_text ? new_text : "", nullptr);
    size_t n = std::strlen(text);
    length = static_cast<int16_t>(n > INT16_MAX ? INT16_MAX : n);
}

void LABEL_TYPE::destroy()
{
    pc::farfree(text);
    text = nullptr;
    length = 0;
}
