// Experience files from the program folder: the reader must refuse anything malformed without reading
// past the data, and whatever it accepts must be written back and read again unchanged.
#include <cstdint>
#include <cstdlib>

#include "experiences/CorrectionList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream in(data, size);
    TCorrectionList list;
    if (!list.LoadFromStream(in)) {
        if (list.Count() != 0 || list.Status < kExpNotExperience || list.Status > kExpReadError) std::abort();
        return 0;
    }
    TMemoryStream out;
    if (!list.SaveToStream(out)) std::abort();
    out.Seek(0);
    TCorrectionList back;
    if (!back.LoadFromStream(out) || back.Count() != list.Count() || back.Title != list.Title ||
        back.Comment != list.Comment)
        std::abort();
    for (int i = 0; i < list.Count(); ++i)
        if (back[i]->blocks != list[i]->blocks) std::abort();
    (void)list.Composed();
    return 0;
}
