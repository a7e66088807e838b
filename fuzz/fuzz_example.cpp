// Example show files come from anywhere: the reader must refuse anything malformed with a message,
// never read past the data and never change the example it failed to load into; whatever it accepts
// is written back and read again to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "examples/ExampleList.h"
#include "examples/ExampleSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPluginExample ex;
    ex.Languages = {"keep"};
    ex.AddDelay(1);
    int reports = 0;
    ex.OnError = [&](int message, const std::string&) {
        if (message < 22 || message > 25) std::abort();
        ++reports;
    };
    TMemoryStream in(data, size);
    if (!ex.LoadFromStream(in)) {
        if (reports != 1 || ex.Count() != 1 || ex.Languages.size() != 1) std::abort();
        return 0;
    }
    if (reports != 0) std::abort();

    // The snapshot is read block by block; a block is taken whole or not at all.
    TWorkspaceSnapshot snap;
    const TSnapshotRead r = ReadExampleSnapshot(ex, snap);
    if ((r == TSnapshotRead::Ok) != (snap.Blocks == 4)) std::abort();
    if (r == TSnapshotRead::Ok) {
        TMemoryStream written;
        WriteSnapshot(written, snap.Settings, snap.WhitePoints, snap.BlackPoints, snap.Collection);
        written.Seek(0);
        TWorkspaceSnapshot again;
        if (ReadSnapshot(written, again) != TSnapshotRead::Ok ||
            again.Collection.Count() != snap.Collection.Count())
            std::abort();
    }

    // The editor's operations on whatever was read.
    TPluginExample copy;
    copy.Assign(ex);
    copy.AddLanguage("Fuzz");
    copy.SetCurrentLanguage(static_cast<int>(copy.Languages.size()) - 1);
    for (int i = 0; i < copy.Count(); ++i) {
        int32_t t;
        std::string text;
        copy.GetNote(copy[i], t, text);
        copy.SetNote(copy[i], t + 1, text);
    }
    copy.DeleteLanguage(0);

    TMemoryStream out;
    if (!ex.SaveToStream(out)) std::abort();
    out.Seek(0);
    TPluginExample back;
    if (!back.LoadFromStream(out)) std::abort();
    TMemoryStream again;
    if (!back.SaveToStream(again) || again.Bytes() != out.Bytes()) std::abort();
    return 0;
}
