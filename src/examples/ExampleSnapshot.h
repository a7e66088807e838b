#pragma once
// The workspace snapshot an example show carries: the settings block, the white and the black point
// lists and the colour collection with its trailer, one after the other.

#include <cstdint>

#include "collections/PaletteList.h"
#include "engine/MyLists.h"
#include "engine/Stream.h"
#include "settings/SettingsRecord.h"

class TExampleList;

struct TWorkspaceSnapshot {
    TSettingsBlob Settings;
    TSpaceColorList WhitePoints;
    TSpaceColorList BlackPoints;
    TPaletteList Collection;
    // How many blocks, in the order above, were read completely (0 to 4).
    int Blocks = 0;
};

enum class TSnapshotRead {
    Ok,
    BadSettings,    // not "QZPLUGIN", a record size other than 28, or cut short
    BadWhitePoints, // wrong marker, or a list that cannot be read
    BadBlackPoints,
    BadCollection, // Snapshot.Collection.Status tells why
};

// Reads from the stream's position. Each block is read into a fresh object and only a complete block
// is taken, so the caller can restore the first `Blocks` blocks and nothing half-read.
TSnapshotRead ReadSnapshot(TStream& s, TWorkspaceSnapshot& out);
// From the beginning of the example's snapshot.
TSnapshotRead ReadExampleSnapshot(const TExampleList& example, TWorkspaceSnapshot& out);

// Throws EStreamError when the medium fails or the collection cannot be written.
void WriteSnapshot(TStream& s, const TSettingsBlob& settings, const TSpaceColorList& white,
                   const TSpaceColorList& black, TPaletteList& collection);
// Replaces the example's snapshot only when the whole snapshot was written.
bool WriteExampleSnapshot(TExampleList& example, const TSettingsBlob& settings, const TSpaceColorList& white,
                          const TSpaceColorList& black, TPaletteList& collection);
