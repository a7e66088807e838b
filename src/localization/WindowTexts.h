#pragma once
// The Tags of the components of windows still to be built on a definition table of their own,
// whose texts come from section "Common". The main window's texts are in its table
// (workspace/MainFormTable.h).

#include <cstdint>
#include <span>

struct TComponentTag {
    const char* component;
    int32_t tag;
};

// Tags of the collection organizer's components (2000-2021), the window itself first.
std::span<const TComponentTag> CollectionOrganizerTags();
