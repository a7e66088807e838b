#include "platform/win32/Win32Registry.h"

#include <windows.h>

namespace {

HKEY RootKey(TWin32Registry::TRoot root) {
    return root == TWin32Registry::TRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Registry paths are relative to the root; the program writes them with a leading backslash.
std::string SubKey(const std::string& key) {
    size_t start = 0;
    while (start < key.size() && key[start] == '\\') ++start;
    return key.substr(start);
}

class TKey {
  public:
    TKey() = default;
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;
    ~TKey() {
        if (h_) RegCloseKey(h_);
    }
    HKEY* Out() { return &h_; }
    HKEY Get() const { return h_; }

  private:
    HKEY h_ = nullptr;
};

bool OpenForReading(TWin32Registry::TRoot root, const std::string& key, TKey& out) {
    return RegOpenKeyExA(RootKey(root), SubKey(key).c_str(), 0, KEY_READ, out.Out()) == ERROR_SUCCESS;
}

bool OpenForWriting(TWin32Registry::TRoot root, const std::string& key, TKey& out) {
    return RegCreateKeyExA(RootKey(root), SubKey(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                           nullptr, out.Out(), nullptr) == ERROR_SUCCESS;
}

// Reads the raw value; its size is asked first so that no stored size is trusted for the buffer.
bool QueryValue(TWin32Registry::TRoot root, const std::string& key, const std::string& name, DWORD& type,
                std::vector<uint8_t>& bytes, size_t maxSize) {
    TKey k;
    if (!OpenForReading(root, key, k)) return false;
    DWORD size = 0;
    if (RegQueryValueExA(k.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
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
    TKey k;
    if (!OpenForWriting(root, key, k) || size > 0xFFFFFFFFu) return false;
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
    while (n < bytes.size() && bytes[n] != 0) ++n;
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
    TKey k;
    if (RegOpenKeyExA(RootKey(root_), SubKey(key).c_str(), 0, KEY_SET_VALUE, k.Out()) != ERROR_SUCCESS)
        return false;
    return RegDeleteValueA(k.Get(), name.c_str()) == ERROR_SUCCESS;
}
