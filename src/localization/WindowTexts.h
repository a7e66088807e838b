#pragma once
// Which texts the windows take from the language file: the main window's captions and hints from
// the message table, and the Tags of the components that take theirs from section "Common".

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "localization/Component.h"
#include "localization/Language.h"

struct TMessageText {
    int message;
    const char* component;
    const char* property; // "Caption", "Hint", "ScrollHint", "MoveHint"
};

// The main window's texts from the message table, in the order they are applied.
std::span<const TMessageText> MainWindowMessageTexts();

// Makes "Messages" the current section and sets every property of the table, empty texts
// included (a missing file empties them). Components the lookup does not know are skipped.
void ApplyMainWindowTexts(TLanguage& language,
                          const std::function<TLocalizableComponent*(std::string_view name)>& findComponent);

struct TComponentTag {
    const char* component;
    int32_t tag;
};

// Tags of the main window's components with texts in "Common" (1000-1003).
std::span<const TComponentTag> MainWindowTags();
// Tags of the collection organizer's components (2000-2021), the window itself first.
std::span<const TComponentTag> CollectionOrganizerTags();
