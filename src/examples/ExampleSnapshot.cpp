#include "examples/ExampleSnapshot.h"

#include <exception>

#include "collections/PointList.h"
#include "examples/ExampleList.h"

namespace {

void MoveItems(TSpaceColorList& from, TSpaceColorList& to) {
    to.Clear();
    while (from.Count() > 0)
        to.Add(from.Extract(0));
}

} // namespace

TSnapshotRead ReadSnapshot(TStream& s, TWorkspaceSnapshot& out) {
    out.Blocks = 0;
    TSettingsBlob settings;
    // Another record size leaves the rest of the snapshot in doubt, so only 28 is taken.
    if (ReadSettingsBlock(s, settings) != TSettingsRead::Ok) return TSnapshotRead::BadSettings;
    out.Settings = settings;
    out.Blocks = 1;

    // A point list whose body cannot be read leaves no way to find the next block.
    TSpaceColorList white;
    if (ReadPointList(s, white) != TPointListRead::Ok) return TSnapshotRead::BadWhitePoints;
    MoveItems(white, out.WhitePoints);
    out.Blocks = 2;

    TSpaceColorList black;
    if (ReadPointList(s, black) != TPointListRead::Ok) return TSnapshotRead::BadBlackPoints;
    MoveItems(black, out.BlackPoints);
    out.Blocks = 3;

    TPaletteList collection;
    if (!LoadCollectionWithTrailer(s, collection)) {
        out.Collection.Status = collection.Status;
        return TSnapshotRead::BadCollection;
    }
    out.Collection.Swap(collection);
    out.Blocks = 4;
    return TSnapshotRead::Ok;
}

TSnapshotRead ReadExampleSnapshot(const TExampleList& example, TWorkspaceSnapshot& out) {
    TMemoryStream s(example.Snapshot.Bytes());
    return ReadSnapshot(s, out);
}

void WriteSnapshot(TStream& s, const TSettingsBlob& settings, const TSpaceColorList& white,
                   const TSpaceColorList& black, TPaletteList& collection) {
    WriteSettingsBlock(s, settings);
    WritePointList(s, white);
    WritePointList(s, black);
    if (!SaveCollectionWithTrailer(s, collection)) throw EStreamError("collection cannot be written");
}

bool WriteExampleSnapshot(TExampleList& example, const TSettingsBlob& settings, const TSpaceColorList& white,
                          const TSpaceColorList& black, TPaletteList& collection) {
    try {
        TMemoryStream s;
        WriteSnapshot(s, settings, white, black, collection);
        example.Snapshot = std::move(s);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
