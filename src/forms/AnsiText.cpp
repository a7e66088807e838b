#include "forms/AnsiText.h"

char LowerAnsi(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
    if (u >= 0xC0 && u <= 0xDF) return static_cast<char>(u + 32); // Cyrillic А..Я
    if (u == 0xA8) return static_cast<char>(0xB8);                // Ё
    return c;
}

bool SameTextAnsi(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareTextAnsi(a, b) == 0;
}

int CompareTextAnsi(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(LowerAnsi(a[i]));
        const auto y = static_cast<unsigned char>(LowerAnsi(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
