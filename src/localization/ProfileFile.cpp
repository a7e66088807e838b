#include "localization/ProfileFile.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && TProfileFile::IsBlank(s[b]))
        ++b;
    while (e > b && TProfileFile::IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Names and values end at an embedded NUL, as the platform keeps them as C strings.
std::string UpToNul(std::string_view s) {
    return std::string(s.substr(0, s.find('\0')));
}

// A UTF-16 file (with its byte order mark) is narrowed; characters outside ASCII become '?'.
std::string NarrowUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto lo = static_cast<uint8_t>(bytes[i + (bigEndian ? 1 : 0)]);
        auto hi = static_cast<uint8_t>(bytes[i + (bigEndian ? 0 : 1)]);
        unsigned u = lo | (hi << 8);
        out += u < 0x80 ? static_cast<char>(u) : '?';
    }
    return out;
}

// FNV-1a over the folded letters, so that names equal ignoring case hash alike.
uint32_t NameHash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s)
        h = (h ^ static_cast<uint8_t>(FoldCase(c))) * 16777619u;
    return h;
}

} // namespace

uint64_t& TProfileFile::ProbeCount() {
    static thread_local uint64_t probes = 0;
    return probes;
}

template <class NameAt> void TProfileFile::TNameIndex::Build(size_t count, const NameAt& nameAt) {
    slots.clear();
    if (count == 0) return;
    size_t size = 4;
    while (size < 2 * count)
        size *= 2;
    slots.resize(size);
    for (size_t i = 0; i < count; ++i) {
        std::string_view name = nameAt(i);
        if (Find(name, nameAt) != std::string_view::npos) continue; // the first of a name wins
        const uint32_t hash = NameHash(name);
        size_t at = hash & (size - 1);
        while (slots[at].position != 0)
            at = (at + 1) & (size - 1);
        slots[at] = {hash, static_cast<uint32_t>(i + 1)};
    }
}

template <class NameAt>
size_t TProfileFile::TNameIndex::Find(std::string_view name, const NameAt& nameAt) const {
    if (slots.empty()) return std::string_view::npos;
    const uint32_t hash = NameHash(name);
    const size_t mask = slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        ++ProbeCount();
        const TSlot& slot = slots[at];
        if (slot.position == 0) return std::string_view::npos;
        if (slot.hash == hash && SameText(nameAt(slot.position - 1), name)) return slot.position - 1;
    }
}

bool TProfileFile::SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

TProfileFile TProfileFile::FromText(std::string_view text) {
    std::string narrowed;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    } else if (text.size() >= 2 && (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")) {
        narrowed = NarrowUtf16(text.substr(2), text[0] == '\xFE');
        text = narrowed;
    }

    TProfileFile file;
    file.sections_.push_back({});
    TSection* current = &file.sections_.back();
    const TKey* prevKey = nullptr;
    bool prevKeyNameEmpty = false;

    size_t pos = 0;
    while (pos < text.size()) {
        // A line ends at any run of carriage returns and line feeds.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = TrimBlanks(text.substr(pos, end - pos));
        pos = text.find_first_not_of("\r\n", end);
        if (pos == std::string_view::npos) pos = text.size();
        if (line.empty()) continue;

        if (line.front() == '[') {
            size_t close = line.rfind(']');
            if (close != std::string_view::npos && close > 0) {
                file.sections_.push_back({UpToNul(TrimBlanks(line.substr(1, close - 1))), {}, {}});
                current = &file.sections_.back();
                prevKey = nullptr;
                continue;
            }
            // A header without ']' is read as an ordinary line.
        }

        std::string_view name = line;
        std::optional<std::string> value;
        size_t eq = line.find('=');
        if (eq != std::string_view::npos) {
            name = line.substr(0, eq);
            while (!name.empty() && IsBlank(name.back()))
                name.remove_suffix(1);
            value = UpToNul(TrimBlanks(line.substr(eq + 1)));
        }
        // A run of lines with empty names keeps only the first.
        if (!name.empty() || prevKey == nullptr || !prevKeyNameEmpty) {
            current->keys.push_back({UpToNul(name), std::move(value)});
            prevKey = &current->keys.back();
            prevKeyNameEmpty = prevKey->name.empty();
        }
    }

    // Indexed once every name is read, so that each table is sized once.
    for (TSection& section : file.sections_)
        section.keyIndex.Build(section.keys.size(),
                               [&](size_t i) -> std::string_view { return section.keys[i].name; });
    file.sectionIndex_.Build(file.sections_.size(),
                             [&](size_t i) -> std::string_view { return file.sections_[i].name; });
    return file;
}

std::optional<TProfileFile> TProfileFile::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return FromText(buf.str());
}

std::vector<std::string> TProfileFile::SectionNames() const {
    std::vector<std::string> names;
    for (const TSection& s : sections_)
        if (!s.name.empty()) names.push_back(s.name);
    return names;
}

// Only the first section of a name is ever searched.
const TProfileFile::TSection* TProfileFile::FindSection(std::string_view name) const {
    size_t i = sectionIndex_.Find(name, [&](size_t at) -> std::string_view { return sections_[at].name; });
    return i == std::string_view::npos ? nullptr : &sections_[i];
}

std::vector<std::string> TProfileFile::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    const TSection* s = FindSection(section.substr(0, section.find('\0')));
    if (!s) return names;
    for (const TKey& k : s->keys) {
        if (!k.value || (!k.name.empty() && k.name[0] == ';')) continue;
        // The platform lists names separated by NULs; an empty name ends the list for its caller.
        if (k.name.empty()) break;
        names.push_back(k.name);
    }
    return names;
}

const TProfileFile::TKey* TProfileFile::FindKey(std::string_view section, std::string_view key) const {
    // The empty name finds the lines before the first header; an empty key finds "=value" lines.
    const TSection* s = FindSection(TrimBlanks(section.substr(0, section.find('\0'))));
    if (!s) return nullptr;
    key = TrimBlanks(key.substr(0, key.find('\0')));
    size_t i = s->keyIndex.Find(key, [&](size_t at) -> std::string_view { return s->keys[at].name; });
    return i == std::string_view::npos ? nullptr : &s->keys[i];
}

std::string TProfileFile::ReadString(std::string_view section, std::string_view key,
                                     std::string_view def) const {
    const TKey* k = FindKey(section, key);
    std::string_view v;
    if (k && k->value) {
        v = *k->value;
    } else {
        // The default loses its trailing spaces (only spaces).
        v = def.substr(0, def.find('\0'));
        while (v.size() > 1 && v.back() == ' ')
            v.remove_suffix(1);
    }
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

bool TProfileFile::ValueExists(std::string_view section, std::string_view key) const {
    const TKey* k = FindKey(section, key);
    return k && k->value;
}

std::vector<std::string> TProfileFile::SectionValues(std::string_view section) const {
    std::vector<std::string> lines;
    for (const std::string& k : KeyNames(section))
        lines.push_back(k + "=" + ReadString(section, k));
    return lines;
}

int32_t TProfileFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    std::string s = ReadString(section, key);
    std::string_view v = TrimBlanks(s);
    bool negative = false;
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    int base = 10;
    if (!v.empty() && v[0] == '$') {
        base = 16;
        v.remove_prefix(1);
    } else if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    if (v.empty()) return def;
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, base);
    if (ec != std::errc() || end != v.data() + v.size()) return def;
    if (base == 10 && n > (negative ? 2147483648ull : 2147483647ull)) return def;
    if (base == 16 && n > 0xFFFFFFFFull) return def;
    auto u = static_cast<uint32_t>(n);
    if (negative) u = 0u - u;
    return static_cast<int32_t>(u);
}
