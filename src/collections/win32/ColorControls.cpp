#include "collections/win32/ColorControls.h"

std::string DialogMessage(int n) {
    return Language().GetSectionMessage("Messages", n);
}
