#pragma once
// The Win32 registry behind TRegistryStore (ANSI calls: the program's text is single-byte;
// file names through the wide ones).

#include "platform/Registry.h"

class TWin32Registry : public TRegistryStore {
  public:
    enum class TRoot { CurrentUser, LocalMachine };
    explicit TWin32Registry(TRoot root = TRoot::CurrentUser) : root_(root) {}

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

  private:
    TRoot root_;
};
