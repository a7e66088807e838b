#include "platform/Registry.h"

#include <cctype>

#include "platform/FilePath.h"

namespace {

// Registry names compare without regard to ASCII case; a leading backslash means the same key.
std::string Normalized(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size() && text[start] == '\\')
        ++start;
    out.reserve(text.size() - start);
    for (size_t i = start; i < text.size(); ++i)
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
    return out;
}

} // namespace

const TMemoryRegistry::TValue* TMemoryRegistry::Find(const std::string& key, const std::string& name,
                                                     TValueType type) const {
    auto k = keys_.find(Normalized(key));
    if (k == keys_.end()) return nullptr;
    auto v = k->second.find(Normalized(name));
    if (v == k->second.end() || v->second.type != type) return nullptr;
    return &v->second;
}

bool TMemoryRegistry::Store(const std::string& key, const std::string& name, TValueType type,
                            std::vector<uint8_t> bytes) {
    if (readOnly_) return false;
    keys_[Normalized(key)][Normalized(name)] = TValue{type, std::move(bytes), {}, false};
    return true;
}

bool TMemoryRegistry::Contains(const std::string& key, const std::string& name) const {
    auto k = keys_.find(Normalized(key));
    return k != keys_.end() && k->second.count(Normalized(name)) != 0;
}

bool TMemoryRegistry::ReadString(const std::string& key, const std::string& name, std::string& value) {
    const TValue* v = Find(key, name, TValueType::String);
    if (!v) return false;
    value.assign(v->bytes.begin(), v->bytes.end());
    return true;
}

bool TMemoryRegistry::WriteString(const std::string& key, const std::string& name, const std::string& value) {
    return Store(key, name, TValueType::String, std::vector<uint8_t>(value.begin(), value.end()));
}

bool TMemoryRegistry::ReadInteger(const std::string& key, const std::string& name, int32_t& value) {
    const TValue* v = Find(key, name, TValueType::Integer);
    if (!v || v->bytes.size() != 4) return false;
    value = static_cast<int32_t>(uint32_t(v->bytes[0]) | (uint32_t(v->bytes[1]) << 8) |
                                 (uint32_t(v->bytes[2]) << 16) | (uint32_t(v->bytes[3]) << 24));
    return true;
}

bool TMemoryRegistry::WriteInteger(const std::string& key, const std::string& name, int32_t value) {
    uint32_t u = static_cast<uint32_t>(value);
    return Store(key, name, TValueType::Integer,
                 {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
}

bool TMemoryRegistry::ReadBinary(const std::string& key, const std::string& name, size_t maxSize,
                                 std::vector<uint8_t>& value) {
    const TValue* v = Find(key, name, TValueType::Binary);
    if (!v || v->bytes.size() > maxSize) return false;
    value = v->bytes;
    return true;
}

bool TMemoryRegistry::WriteBinary(const std::string& key, const std::string& name,
                                  std::span<const uint8_t> value) {
    return Store(key, name, TValueType::Binary, std::vector<uint8_t>(value.begin(), value.end()));
}

bool TMemoryRegistry::DeleteValue(const std::string& key, const std::string& name) {
    if (readOnly_) return false;
    auto k = keys_.find(Normalized(key));
    return k != keys_.end() && k->second.erase(Normalized(name)) != 0;
}

bool TMemoryRegistry::ReadPath(const std::string& key, const std::string& name,
                               std::filesystem::path& value) {
    const TValue* v = Find(key, name, TValueType::String);
    if (!v) return false;
    value = v->isPath ? v->path : PathFromSystem(std::string(v->bytes.begin(), v->bytes.end()));
    return true;
}

bool TMemoryRegistry::WritePath(const std::string& key, const std::string& name,
                                const std::filesystem::path& value) {
    // As the registry does: a string read of it gets the system code page's form.
    const std::string narrow = SystemFromPath(value);
    if (!Store(key, name, TValueType::String, std::vector<uint8_t>(narrow.begin(), narrow.end())))
        return false;
    TValue& stored = keys_[Normalized(key)][Normalized(name)];
    stored.path = value;
    stored.isPath = true;
    return true;
}
