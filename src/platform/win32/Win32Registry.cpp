#include "platform/win32/Win32Registry.h"

#include <windows.h>

#include "platform/FilePath.h"

namespace {

HKEY RootKey(TWin32Registry::TRoot root) {
    return root == TWin32Registry::TRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Registry paths are relative to the root; the program writes them with a leading backslash.
std::string SubKey(const std::string& key) {
    size_t start = 0;
    while (start < key.size() && key[start] == '\\')
        ++start;
    return key.substr(start);
}

// An open key, closed again on every way out; empty when it could not be opened.
class TKey {
  public:
    static TKey Open(TWin32Registry::TRoot root, const std::string& key, REGSAM access) {
        TKey k;
        if (RegOpenKeyExA(RootKey(root), SubKey(key).c_str(), 0, access, &k.h_) != ERROR_SUCCESS)
            k.h_ = nullptr;
        return k;
    }
    static TKey Create(TWin32Registry::TRoot root, const std::string& key, REGSAM access) {
        TKey k;
        if (RegCreateKeyExA(RootKey(root), SubKey(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                            nullptr, &k.h_, nullptr) != ERROR_SUCCESS)
            k.h_ = nullptr;
        return k;
    }
    TKey(TKey&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    TKey& operator=(TKey&&) = delete;
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;
    ~TKey() {
        if (h_) RegCloseKey(h_);
    }
    explicit operator bool() const { return h_ != nullptr; }
    HKEY Get() const { return h_; }

  private:
    TKey() = default;
    HKEY h_ = nullptr;
};

// Reads the raw value; its size is asked first so that no stored size is trusted for the buffer.
bool QueryValue(TWin32Registry::TRoot root, const std::string& key, const std::string& name, DWORD& type,
                std::vector<uint8_t>& bytes, size_t maxSize) {
    const TKey k = TKey::Open(root, key, KEY_READ);
    if (!k) return false;
    DWORD size = 0;
    if (RegQueryValueExA(k.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    if (size > maxSize) return false;
    bytes.assign(size, 0);
    DWORD got = size;
    if (RegQueryValueExA(k.Get(), name.c_str(), nullptr, &type, size ? bytes.data() : nullptr, &got) !=
            ERROR_SUCCESS ||
        got > size)
        return false;
    bytes.resize(got);
    return true;
}

bool SetValue(TWin32Registry::TRoot root, const std::string& key, const std::string& name, DWORD type,
              const void* data, size_t size) {
    const TKey k = TKey::Create(root, key, KEY_WRITE);
    if (!k || size > 0xFFFFFFFFu) return false;
    return RegSetValueExA(k.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data),
                          static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

constexpr size_t kMaxString = 1 << 20;

} // namespace

bool TWin32Registry::ReadString(const std::string& key, const std::string& name, std::string& value) {
    DWORD type = 0;
    std::vector<uint8_t> bytes;
    if (!QueryValue(root_, key, name, type, bytes, kMaxString)) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // Stored strings usually end in a terminator, but the registry does not insist on one.
    size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0)
        ++n;
    value.assign(bytes.begin(), bytes.begin() + n);
    return true;
}

bool TWin32Registry::WriteString(const std::string& key, const std::string& name, const std::string& value) {
    return SetValue(root_, key, name, REG_SZ, value.c_str(), value.size() + 1);
}

bool TWin32Registry::ReadInteger(const std::string& key, const std::string& name, int32_t& value) {
    DWORD type = 0;
    std::vector<uint8_t> bytes;
    if (!QueryValue(root_, key, name, type, bytes, 4)) return false;
    if (type != REG_DWORD || bytes.size() != 4) return false;
    value = static_cast<int32_t>(uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                                 (uint32_t(bytes[3]) << 24));
    return true;
}

bool TWin32Registry::WriteInteger(const std::string& key, const std::string& name, int32_t value) {
    uint32_t u = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    return SetValue(root_, key, name, REG_DWORD, bytes, 4);
}

bool TWin32Registry::ReadBinary(const std::string& key, const std::string& name, size_t maxSize,
                                std::vector<uint8_t>& value) {
    DWORD type = 0;
    std::vector<uint8_t> bytes;
    if (!QueryValue(root_, key, name, type, bytes, maxSize)) return false;
    if (type != REG_BINARY && type != REG_NONE) return false;
    value = std::move(bytes);
    return true;
}

bool TWin32Registry::WriteBinary(const std::string& key, const std::string& name,
                                 std::span<const uint8_t> value) {
    return SetValue(root_, key, name, REG_BINARY, value.data(), value.size());
}

bool TWin32Registry::DeleteValue(const std::string& key, const std::string& name) {
    const TKey k = TKey::Open(root_, key, KEY_SET_VALUE);
    if (!k) return false;
    return RegDeleteValueA(k.Get(), name.c_str()) == ERROR_SUCCESS;
}

// Through the wide calls: the registry keeps strings in UTF-16, and the narrow calls would turn a
// character outside the system's code page into '?'.
bool TWin32Registry::ReadPath(const std::string& key, const std::string& name, std::filesystem::path& value) {
    const TKey k = TKey::Open(root_, key, KEY_READ);
    if (!k) return false;
    const std::wstring wideName = PathFromSystem(name).native();
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(k.Get(), wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size > kMaxString) return false;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = size;
    if (RegQueryValueExW(k.Get(), wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &got) != ERROR_SUCCESS ||
        got > size)
        return false;
    text.resize(got / sizeof(wchar_t));
    // Stored strings usually end in a terminator, but the registry does not insist on one.
    const size_t end = text.find(L'\0');
    if (end != std::wstring::npos) text.resize(end);
    value = std::filesystem::path(std::move(text));
    return true;
}

bool TWin32Registry::WritePath(const std::string& key, const std::string& name,
                               const std::filesystem::path& value) {
    const TKey k = TKey::Create(root_, key, KEY_WRITE);
    if (!k) return false;
    const std::wstring& text = value.native();
    return RegSetValueExW(k.Get(), PathFromSystem(name).native().c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}
