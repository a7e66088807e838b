#pragma once
// Registry values behind a small interface: the program reads and writes its configuration
// through TRegistryStore, the product through the Win32 registry, tests and native tools in memory.

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

// The key under HKEY_CURRENT_USER that holds the workspace's configuration.
inline constexpr const char* kPluginRegistryKey = "\\SOFTWARE\\Chromira Plugin";

// Values live under a key path ("\SOFTWARE\..." or "SOFTWARE\..."; a leading backslash is ignored).
// A read reports false when the key or value is missing or holds another type; the caller then
// takes its default. A write creates the key when needed and reports false when it cannot.
class TRegistryStore {
  public:
    virtual ~TRegistryStore() = default;

    virtual bool ReadString(const std::string& key, const std::string& name, std::string& value) = 0;
    virtual bool WriteString(const std::string& key, const std::string& name, const std::string& value) = 0;
    virtual bool ReadInteger(const std::string& key, const std::string& name, int32_t& value) = 0;
    virtual bool WriteInteger(const std::string& key, const std::string& name, int32_t value) = 0;
    // Reads a binary value of at most maxSize bytes; a longer value is not read (false).
    virtual bool ReadBinary(const std::string& key, const std::string& name, size_t maxSize,
                            std::vector<uint8_t>& value) = 0;
    virtual bool WriteBinary(const std::string& key, const std::string& name,
                             std::span<const uint8_t> value) = 0;
    // Removes one value; false when it was not there or cannot be removed.
    virtual bool DeleteValue(const std::string& key, const std::string& name) = 0;
    // A file name as a string value, written whole whatever the system's code page: a reader of the
    // same value as a string gets it in that code page, byte for byte what it got before for every
    // name the code page can hold.
    virtual bool ReadPath(const std::string& key, const std::string& name, std::filesystem::path& value) = 0;
    virtual bool WritePath(const std::string& key, const std::string& name,
                           const std::filesystem::path& value) = 0;
};

// Values in memory, with the registry's typing and case-insensitive names.
class TMemoryRegistry : public TRegistryStore {
  public:
    enum class TValueType { String, Integer, Binary };

    bool ReadString(const std::string& key, const std::string& name, std::string& value) override;
    bool WriteString(const std::string& key, const std::string& name, const std::string& value) override;
    bool ReadInteger(const std::string& key, const std::string& name, int32_t& value) override;
    bool WriteInteger(const std::string& key, const std::string& name, int32_t value) override;
    bool ReadBinary(const std::string& key, const std::string& name, size_t maxSize,
                    std::vector<uint8_t>& value) override;
    bool WriteBinary(const std::string& key, const std::string& name,
                     std::span<const uint8_t> value) override;
    bool DeleteValue(const std::string& key, const std::string& name) override;
    bool ReadPath(const std::string& key, const std::string& name, std::filesystem::path& value) override;
    bool WritePath(const std::string& key, const std::string& name,
                   const std::filesystem::path& value) override;

    // Makes every write fail, as a locked-down account would.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool Contains(const std::string& key, const std::string& name) const;

  private:
    struct TValue {
        TValueType type;
        std::vector<uint8_t> bytes; // strings without terminator, integers as 4 little-endian bytes
        std::filesystem::path
            path; // a string written as a path, kept whole beside its system-code-page bytes
        bool isPath = false;
    };
    const TValue* Find(const std::string& key, const std::string& name, TValueType type) const;
    bool Store(const std::string& key, const std::string& name, TValueType type, std::vector<uint8_t> bytes);

    std::map<std::string, std::map<std::string, TValue>> keys_;
    bool readOnly_ = false;
};
