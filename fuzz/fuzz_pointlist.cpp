// Point-list files: envelope and TSpaceColorList body. Accepted lists must write back and read
// again unchanged; a wrong envelope must leave the target list alone.
#include <cstdint>
#include <cstdlib>

#include "collections/PointList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream in(data, size);
    TSpaceColorList list;
    list.Add(std::make_unique<TSpaceColor>());
    TPointListRead result = ReadPointList(in, list);
    if (in.Position() > size) std::abort();
    if (result == TPointListRead::BadMarker || result == TPointListRead::ReadError) {
        if (list.Count() != 1) std::abort();
        return 0;
    }
    if (result == TPointListRead::BadBody) {
        if (list.Count() != 0) std::abort();
        return 0;
    }
    TMemoryStream out;
    WritePointList(out, list);
    out.Seek(0);
    TSpaceColorList back;
    if (ReadPointList(out, back) != TPointListRead::Ok || back.Count() != list.Count()) std::abort();
    for (int i = 0; i < list.Count(); ++i)
        if (!(*back[i] == *list[i])) std::abort();
    return 0;
}
