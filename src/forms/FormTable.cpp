#include "forms/FormTable.h"

#include "localization/Component.h"
#include "localization/Language.h"

void ApplyRowTexts(TLanguage& language, std::span<const TComponentRow> rows,
                   std::span<const TExtraText> extra,
                   const std::function<TLocalizableComponent*(uint16_t index)>& component) {
    language.SelectSection("Messages");
    for (const TComponentRow& r : rows) {
        if (!r.captionMessage && !r.hintMessage) continue;
        TLocalizableComponent* c = component(r.id);
        if (!c) continue;
        if (r.captionMessage) c->SetTextProperty("Caption", language.GetMessage(r.captionMessage));
        if (r.hintMessage) c->SetTextProperty("Hint", language.GetMessage(r.hintMessage));
    }
    for (const TExtraText& t : extra)
        if (TLocalizableComponent* c = component(t.id))
            c->SetTextProperty(t.property, language.GetMessage(t.message));
}
