#include "platform/FilePath.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using TNative = std::filesystem::path::string_type;

#ifdef _WIN32
constexpr const wchar_t* kSeparators = L"\\/:";
#else
constexpr const char* kSeparators = "/";
#endif

size_t NameStart(const TNative& s) {
    const size_t cut = s.find_last_of(kSeparators);
    return cut == TNative::npos ? 0 : cut + 1;
}

} // namespace

std::filesystem::path PathFromSystem(const std::string& text) {
#ifdef _WIN32
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), w.data(), n);
    return std::filesystem::path(std::move(w));
#else
    return std::filesystem::path(text);
#endif
}

std::string SystemFromPath(const std::filesystem::path& path, bool* fits) {
    if (fits) *fits = true;
#ifdef _WIN32
    const std::wstring& w = path.native();
    if (w.empty()) return {};
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), int(w.size()), nullptr, 0,
                                      nullptr, &lost);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), int(w.size()), s.data(), n, nullptr,
                            &lost);
    if (fits) *fits = !lost;
    return s;
#else
    return path.native();
#endif
}

std::filesystem::path PathFileName(const std::filesystem::path& path) {
    const TNative& s = path.native();
    return std::filesystem::path(s.substr(NameStart(s)));
}

std::filesystem::path PathFolder(const std::filesystem::path& path) {
    const TNative& s = path.native();
    const size_t start = NameStart(s);
    return std::filesystem::path(start == 0 ? TNative() : s.substr(0, start - 1));
}
