#pragma once
// A read-only private-profile ("INI") file with the lookup rules of the Windows profile
// functions as Wine implements them: names compared ignoring (ASCII) letter case, the first
// section of a name and the first key of a name win, blanks around names and values dropped,
// matching quotes around a value removed, ';' lines and lines without '=' never found as keys.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TProfileFile {
  public:
    TProfileFile() = default;

    // Parses profile text (the bytes of a file).
    static TProfileFile FromText(std::string_view text);
    // Reads and parses a file; nullopt when it cannot be opened or read.
    static std::optional<TProfileFile> FromFile(const std::string& path);

    // GetPrivateProfileSectionNames: every named section in file order, duplicates included.
    std::vector<std::string> SectionNames() const;
    // GetPrivateProfileString with a null key: the key names of the first section of that name.
    std::vector<std::string> KeyNames(std::string_view section) const;
    // GetPrivateProfileString: the value of the first key of that name, or the default.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // Whether the key exists with a value (ReadString would not fall back to the default).
    bool ValueExists(std::string_view section, std::string_view key) const;
    // "key=value" for every key name of the section, the value read as ReadString reads it.
    std::vector<std::string> SectionValues(std::string_view section) const;
    // ReadString converted to an integer (decimal, or hexadecimal with "$" or "0x"); the default
    // when the value is missing or not a number.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;

    // Blanks of the profile functions: tab to carriage return, space and ^Z.
    static bool IsBlank(char c) { return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x1a; }
    static bool SameText(std::string_view a, std::string_view b);

    // Index slots looked at by the lookups of this thread: a test counts them to see that reading
    // a file and all its keys stays linear in its size.
    static uint64_t& ProbeCount();

  private:
    // The first position of every name, by its folded hash: open addressing over a table at most
    // half full, so that a lookup looks at about two slots however many names there are.
    struct TNameIndex {
        struct TSlot {
            uint32_t hash = 0;
            uint32_t position = 0; // position + 1; 0 marks a free slot
        };
        std::vector<TSlot> slots;

        template <class NameAt> void Build(size_t count, const NameAt& nameAt);
        // The position of the first name equal to `name` ignoring case, or npos.
        template <class NameAt> size_t Find(std::string_view name, const NameAt& nameAt) const;
    };
    struct TKey {
        std::string name;
        std::optional<std::string> value;
    };
    struct TSection {
        std::string name;
        std::vector<TKey> keys;
        TNameIndex keyIndex;
    };
    const TSection* FindSection(std::string_view name) const;
    const TKey* FindKey(std::string_view section, std::string_view key) const;

    std::vector<TSection> sections_; // the first one holds the lines before any header
    TNameIndex sectionIndex_;
};
