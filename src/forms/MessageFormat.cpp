#include "forms/MessageFormat.h"

std::string FormatMessageText(std::string_view format, std::span<const TMessageArg> values) {
    std::string out;
    out.reserve(format.size());
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char c = format[i + 1];
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            if ((c == 's' || c == 'd') && next < values.size() && values[next].IsNumber() == (c == 'd')) {
                out += values[next++].Text();
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}
