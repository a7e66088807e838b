#include "collections/PaletteCommands.h"

#include <cstdio>

#include "collections/ColorClipboard.h"
#include "collections/ProgramFiles.h"
#include "platform/FilePath.h"

std::string ActiveColorText(const TSpaceColor& stored) {
    const TSpaceColor d = ColorToDisplay(stored);
    char buf[96];
    switch (stored.kind) {
    case kModeRGB:
        std::snprintf(buf, sizeof buf, "R:%d, G:%d, B:%d", d.Signed(0), d.Signed(1), d.Signed(2));
        break;
    case kModeCMYK:
        std::snprintf(buf, sizeof buf, "C:%d%%, M:%d%%, Y:%d%%, K:%d%%", d.Signed(0), d.Signed(1),
                      d.Signed(2), d.Signed(3));
        break;
    case kModeLab:
        std::snprintf(buf, sizeof buf, "L:%d, a:%d, b:%d", d.Signed(0), d.Signed(1), d.Signed(2));
        break;
    default:
        return std::string();
    }
    return buf;
}

std::string CommentLabelText(const std::string& comment) {
    std::string line = comment.substr(0, comment.find_first_of("\r\n"));
    if (line.size() > kCommentLabelLength) line.resize(kCommentLabelLength);
    return line;
}

TSelectionView SelectionView(const TPalettePanelModel& strip) {
    TSelectionView v;
    TPaletteColor entry;
    if (!strip.GetSelected(entry)) return v;
    v.selected = true;
    v.activeColor = PaletteColorToSpaceColor(entry);
    v.activeColorText = ActiveColorText(v.activeColor);
    v.commentText = CommentLabelText(entry.Comment);
    v.editEnabled = v.deleteEnabled = true;
    return v;
}

TPopupState PopupState(const TPalettePanelModel& strip, bool clipboardHasQZ,
                       std::vector<std::filesystem::path> filesFound) {
    TPopupState s;
    s.copyEnabled = !strip.IsEmpty();
    s.pasteEnabled = clipboardHasQZ;
    s.collectionsVisible = !filesFound.empty();
    s.collections = std::move(filesFound);
    return s;
}

TModifiedDecision BeforeOpen(bool modified, bool hasCurrentFile) {
    TModifiedDecision d;
    if (!modified) return d;
    d.ask = true;
    d.onYes = hasCurrentFile ? TSaveStep::SaveToCurrent : TSaveStep::SaveAs;
    return d;
}

TModifiedDecision AtExit(bool modified, bool hasCurrentFile, bool saveOnExit) {
    TModifiedDecision d;
    if (!saveOnExit || !modified) return d;
    if (hasCurrentFile) {
        d.unasked = TSaveStep::SaveToCurrent;
    } else {
        d.ask = true;
        d.onYes = TSaveStep::SaveAs;
    }
    return d;
}

TCommandResult TPaletteCommands::AfterLoad(TCollectionMessage message) {
    TCommandResult r;
    if (message != TCollectionMessage::None) {
        // A file that does not load changes nothing: the user keeps the colours on the strip and
        // the file they belong to, unsaved changes included.
        r.message = static_cast<int>(message);
        return r;
    }
    r.strip = strip_.Reset();
    strip_.SetHint(collection_.Hint());
    strip_.Modified = false;
    r.hintChanged = true;
    return r;
}

TCommandResult TPaletteCommands::LoadCollection(const std::filesystem::path& path) {
    return AfterLoad(collection_.LoadCollection(path));
}

TCommandResult TPaletteCommands::OpenCollection(const std::filesystem::path& path) {
    // A name typed into the open dialog that does not exist would otherwise load "default.col"
    // over the colours on the strip.
    if (!FileExistsAt(path)) return {};
    return AfterLoad(collection_.LoadCollection(path));
}

TCommandResult TPaletteCommands::SaveCollection(const std::filesystem::path& path) {
    TCommandResult r;
    const TCollectionMessage message = collection_.SaveCollection(path);
    if (message != TCollectionMessage::None) {
        r.message = static_cast<int>(message);
        return r;
    }
    strip_.SetHint(collection_.Hint());
    strip_.Modified = false;
    r.hintChanged = true;
    return r;
}

std::filesystem::path TPaletteCommands::CollectionsFolder(const std::string& programFolder) const {
    const std::filesystem::path folder = PathFolder(collection_.FileName());
    return folder.empty() ? PathFromSystem(programFolder) : folder;
}

TColorDialogStart TPaletteCommands::AddStart(const TSpaceColor& activeColor) const {
    TColorDialogStart s;
    s.color = activeColor;
    return s;
}

std::optional<TColorDialogStart> TPaletteCommands::EditStart(const TSpaceColor& activeColor) const {
    const TPaletteColor* selected = strip_.Selected();
    if (!selected) return std::nullopt;
    TColorDialogStart s;
    s.edit = true;
    s.comment = selected->Comment;
    s.color = activeColor;
    return s;
}

TPaletteActions TPaletteCommands::AddFromDialog(const TSpaceColor& color, const std::string& comment) {
    return strip_.AddColor(MakePaletteColor(color, comment));
}

TPaletteActions TPaletteCommands::EditFromDialog(const TSpaceColor& color, const std::string& comment) {
    TPaletteColor entry;
    if (!strip_.GetSelected(entry)) return {};
    const TPaletteEntryColor packed = SpaceColorToEntry(color);
    entry.Type = packed.Type;
    entry.Color = packed.Color;
    entry.RealColor = packed.RealColor;
    entry.Comment = comment;
    return strip_.ReplaceColor(entry);
}

std::optional<std::vector<uint8_t>> TPaletteCommands::Copy() const {
    const TPaletteColor* selected = strip_.Selected();
    if (!selected) return std::nullopt;
    return EncodeQZColors(*selected);
}

TPaletteActions TPaletteCommands::Paste(std::span<const uint8_t> payload) {
    TPaletteEntries entries;
    if (!DecodeQZColors(payload, entries)) return {};
    TPaletteActions a;
    for (const auto& entry : entries)
        a |= strip_.AddColor(*entry);
    return a;
}
