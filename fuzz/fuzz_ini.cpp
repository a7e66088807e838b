// The profile reader and the message table over arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "localization/GXLocalizer.h"
#include "localization/Language.h"
#include "localization/ProfileFile.h"
#include "localization/XLanguage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TProfileFile f = TProfileFile::FromText(text);

    for (const std::string& s : f.SectionNames()) {
        if (s.empty()) std::abort(); // nameless sections are never listed
        for (const std::string& k : f.KeyNames(s)) {
            if (k.empty() || k[0] == ';') std::abort();
            std::string v = f.ReadString(s, k, "<def>");
            if (v.size() > size || TXLanguage::Unescape(v).size() > v.size()) std::abort();
        }
        TGXLocalizedStrings table(nullptr, s);
        table.Lines() = f.SectionValues(s);
        table.PostProcess();
        (void)table.GetText(600, "d");
        (void)f.ReadInteger(s, "LangId", 0);
    }
    (void)f.ReadString("", "", "x");

    TLanguage lang;
    if (!lang.LoadFromText(text)) std::abort();
    lang.SelectSection("Messages");
    for (int n = -1; n < 4; ++n)
        (void)lang.GetMessage(n);
    return 0;
}
