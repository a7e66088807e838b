// "Chromira Colors Format" payloads: the data tree reader must refuse malformed trees without
// reading past the payload; accepted trees and colours must serialize and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "collections/ColorClipboard.h"
#include "collections/XData.h"

namespace {

bool SameTree(const TXData& a, const TXData& b) {
    if (a.Name != b.Name || a.Data != b.Data || a.Children().size() != b.Children().size()) return false;
    for (size_t i = 0; i < a.Children().size(); ++i)
        if (!SameTree(*a.Children()[i], *b.Children()[i])) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXData root;
    if (DeserializeXData(std::span(data, size), root)) {
        TXData back;
        if (!DeserializeXData(SerializeXData(root), back) || !SameTree(root, back)) std::abort();
    }
    TPaletteEntries entries;
    if (!DecodeChromiraColors(std::span(data, size), entries)) {
        if (!entries.empty()) std::abort();
        return 0;
    }
    std::vector<const TPaletteColor*> view;
    for (const auto& e : entries)
        view.push_back(e.get());
    TPaletteEntries again;
    if (!DecodeChromiraColors(EncodeChromiraColors(view), again) || again.size() != entries.size())
        std::abort();
    for (size_t i = 0; i < entries.size(); ++i)
        if (!(*again[i] == *entries[i])) std::abort();
    return 0;
}
