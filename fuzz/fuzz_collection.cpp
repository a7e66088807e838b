// Collection streams as ".col" files hold them: the reader must refuse malformed data with its
// status and an empty list, never read past the data, and whatever it accepts must survive a
// write and a second read unchanged.
#include <cstdint>
#include <cstdlib>

#include "collections/PaletteList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream in(data, size);
    TPaletteList list;
    if (!LoadCollectionWithTrailer(in, list)) {
        if (list.Count() != 0 || list.Status < kPaletteNotCollection || list.Status > kPaletteReadError)
            std::abort();
        return 0;
    }
    if (list.Status != kPaletteOk || in.Position() > size) std::abort();
    TMemoryStream out;
    if (!SaveCollectionWithTrailer(out, list)) std::abort();
    out.Seek(0);
    TPaletteList back;
    if (!LoadCollectionWithTrailer(out, back) || back.Count() != list.Count() || out.Remaining() != 0)
        std::abort();
    for (int i = 0; i < list.Count(); ++i)
        if (!(*back[i] == *list[i])) std::abort();
    return 0;
}
