#pragma once
// A small data tree and its serialized form. Every element has a name and a block of data bytes;
// a node also has an ordered list of child elements.
//
// Record: flags byte, name length and name, data size and data, then for a node with children
// the children's records and a 0x00 byte. Flags bits 0..1 and 2..3 give the width of the size and
// of the name length (0 none, 1, 2 or 4 bytes), bits 4..5 the kind (1 element, 2 node with child
// list, 0 ends a child list).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Stream.h"

class TXData {
  public:
    TXData() = default;
    explicit TXData(std::string name) : Name(std::move(name)) {}
    TXData(std::string name, std::vector<uint8_t> data) : Name(std::move(name)), Data(std::move(data)) {}

    std::string Name;
    std::vector<uint8_t> Data;

    const std::vector<std::unique_ptr<TXData>>& Children() const { return children_; }
    TXData& AddChild(std::unique_ptr<TXData> child);
    TXData& AddChild(std::string name, std::vector<uint8_t> data = {});
    // The first child of that name, or none.
    const TXData* Find(std::string_view name) const;
    void Clear();

    // Writes the element and its subtree at the stream's position.
    void Write(TStream& s) const;
    // Replaces this element with the record at the stream's position. On a short or malformed
    // record the element is left as it was, the stream returns to where it started and false
    // comes back. Nesting deeper than kMaxDepth counts as malformed.
    bool Read(TStream& s);

    static constexpr int kMaxDepth = 64;

  private:
    void ReadRecord(TStream& s, uint8_t flags, int depth);

    std::vector<std::unique_ptr<TXData>> children_;
};

std::vector<uint8_t> SerializeXData(const TXData& root);
bool DeserializeXData(std::span<const uint8_t> bytes, TXData& root);
