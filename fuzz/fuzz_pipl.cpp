// The property-list reader over arbitrary bytes: it must refuse or read, never read past the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bridge/PropertyList.h"
#include "engine/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPropertyList list;
    try {
        list = ParsePropertyList({data, size});
    } catch (const EStreamError&) {
        return 0;
    }
    size_t bytes = 10;
    for (const TPiplProperty& p : list.properties)
        bytes += 16 + p.data.size();
    if (bytes > size) std::abort(); // more data than was there
    for (ps::OSType key : {pipl::kKind, pipl::kName, pipl::kCategory, pipl::kVersion, pipl::kEntry32,
                           pipl::kEntry64, pipl::kModes, pipl::kEnable, pipl::kFilterCases}) {
        (void)list.PascalString(key);
        (void)list.CString(key);
        (void)list.Int32(key);
        (void)list.Code(key);
        if (const TPiplProperty* p = list.Find(key)) (void)ModeNames(p->data);
    }
    return 0;
}
