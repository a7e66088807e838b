// Point-list streams and stored texts on arbitrary bytes: a failed load leaves an empty list,
// a successful one writes back exactly the bytes it consumed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/MyLists.h"
#include "engine/Stream.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        TSpaceColorList list;
        list.Add(std::make_unique<TSpaceColor>());
        TMemoryStream in(data, size);
        if (!list.LoadFromStream(in)) {
            Check(list.Count() == 0);
        } else {
            const uint64_t used = in.Position();
            Check(used == 4 + 12 * static_cast<uint64_t>(list.Count()));
            TMemoryStream out;
            Check(list.SaveToStream(out));
            Check(out.Bytes().size() == used && std::memcmp(out.Bytes().data(), data, used) == 0);
            TSpaceColorList again;
            out.Seek(0);
            Check(again.LoadFromStream(out) && again.Count() == list.Count());
            for (int i = 0; i < list.Count(); ++i)
                Check(*again[i] == *list[i]);
        }
    }
    {
        TMemoryStream in(data, size);
        try {
            const std::string text = TSpaceColorList::ReadString(in);
            Check(in.Position() == 4 + text.size());
            TMemoryStream out;
            TSpaceColorList::WriteString(out, text);
            Check(out.Bytes().size() == in.Position() &&
                  std::memcmp(out.Bytes().data(), data, out.Bytes().size()) == 0);
        } catch (const EStreamError&) {
            Check(size < 4 || size - 4 < (uint32_t(data[0]) | uint32_t(data[1]) << 8 |
                                          uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24));
        }
    }
    return 0;
}
