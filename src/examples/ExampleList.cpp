#include "examples/ExampleList.h"

#include "platform/FilePath.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "forms/AnsiText.h"
#include "platform/FileNames.h"

namespace {

const char* const kActionNames[kActionCount] = {
    "LBUTTONDOWN", "LBUTTONUP",    "LBUTTONCLICK",  "LBUTTONDBLCLK", "RBUTTONDOWN",
    "RBUTTONUP",   "RBUTTONCLICK", "RBUTTONDBLCLK", "MOUSEMOVE",     "MOVEWINDOW",
};

const char* const kAnchorNames[kAnchorCount] = {
    "snNone",
    "snDialog",
    "snRelative",
    "snToolPanel1",
    "snToolPanel2",
    "snImage1",
    "snImage2",
    "snHScrollBar1",
    "snHScrollBar2",
    "snVScrollBar1",
    "snVScrollBar2",
    "snUndoPanel",
    "snStartButton",
    "snAutocorrection",
    "snColorPointBox",
    "snReplaceImageButton",
    "snSynchronize",
    "snPalette",
    "snAddColor",
    "snEditColor",
    "snDeleteColor",
    "snFromImage",
    "snOptionPanel",
    "snOkCancelPanel",
    "snExperiencePanel",
    "snpnlScale1",
    "snpnlScale2",
};

void WriteZeros(TStream& s, size_t n) {
    static const std::array<uint8_t, 92> zeros{};
    while (n) {
        size_t k = n < zeros.size() ? n : zeros.size();
        s.Write(zeros.data(), k);
        n -= k;
    }
}

} // namespace

std::string MouseActionName(unsigned action) {
    return action < kActionCount ? kActionNames[action] : "";
}
std::string AnchorName(unsigned anchor) {
    return anchor < kAnchorCount ? kAnchorNames[anchor] : "";
}

uint32_t ImageChecksum(std::span<const uint8_t> pixelData) {
    uint32_t sum = 0;
    size_t n = pixelData.size() < 256 ? pixelData.size() : 256;
    for (size_t i = 0; i < n; ++i)
        sum += pixelData[i];
    return sum;
}

std::string ExtractFileDir(const std::string& path) {
    size_t p = path.find_last_of("\\/:");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path) {
    size_t p = path.find_last_of("\\/:");
    return p == std::string::npos ? path : path.substr(p + 1);
}

int32_t ScaleCoordinate(int32_t value, int32_t current, int32_t reference) {
    if (reference <= 0) return value;
    long double v = std::nearbyint(static_cast<long double>(current) * value / reference);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// ---- notes ----

std::unique_ptr<TNoteItem> TNoteList::ReadItem(TStream& s) {
    auto note = std::make_unique<TNoteItem>();
    note->Time = s.ReadI32();
    note->Text = ReadString(s);
    return note;
}

void TNoteList::WriteItem(TStream& s, const TNoteItem& item) {
    s.WriteI32(item.Time);
    WriteString(s, item.Text);
}

std::unique_ptr<TShowCommand> TNoteCommand::Clone() const {
    auto copy = std::make_unique<TNoteCommand>();
    for (int i = 0; i < Notes.Count(); ++i)
        copy->Notes.AddNote(Notes[i]->Time, Notes[i]->Text);
    return copy;
}

// ---- commands in the stream ----

std::unique_ptr<TShowCommand> TExampleList::ReadItem(TStream& s) {
    const uint8_t kind = s.ReadU8();
    switch (kind) {
    case kCmdMouse: {
        s.Require(kMouseCommandSize - 1);
        auto m = std::make_unique<TMouseCommand>();
        m->Action = s.ReadU8();
        s.Skip(2);
        m->Anchor = s.ReadU32();
        m->X = s.ReadI32();
        m->Y = s.ReadI32();
        s.Skip(4);
        m->ScaleX = s.ReadU8();
        m->ScaleY = s.ReadU8();
        s.Skip(22);
        return m;
    }
    case kCmdNote: {
        auto n = std::make_unique<TNoteCommand>();
        if (!n->Notes.LoadFromStream(s)) throw EStreamError("note list cannot be read");
        // One note per language: a missing one is empty, one beyond the languages belongs to none.
        const int languages = static_cast<int>(Languages.size());
        while (n->Notes.Count() < languages)
            n->Notes.AddNote(0, "");
        if (n->Notes.Count() > languages) n->Notes.TrimTo(languages);
        return n;
    }
    case kCmdDelay: {
        auto d = std::make_unique<TDelayCommand>();
        s.Skip(3);
        d->Delay = s.ReadI32();
        return d;
    }
    case kCmdOpenFile: {
        auto f = std::make_unique<TShowCmdOpenFile>();
        s.Skip(3);
        // Stored without a folder: a name that would lead out of the example's folder keeps only
        // its last part, or none.
        std::string name = ReadString(s);
        if (!IsBareFileName(name)) name = ExtractFileName(name);
        if (!IsBareFileName(name)) name.clear();
        f->FileName = ExtractFileDir(FileName) + name;
        return f;
    }
    default:
        // Its length is unknown, so nothing after it could be read in step.
        throw EStreamError("unknown command kind");
    }
}

void TExampleList::WriteItem(TStream& s, const TShowCommand& item) {
    switch (item.Kind) {
    case kCmdMouse: {
        const auto& m = static_cast<const TMouseCommand&>(item);
        s.WriteU8(kCmdMouse);
        s.WriteU8(m.Action);
        WriteZeros(s, 2);
        s.WriteU32(m.Anchor);
        s.WriteI32(m.X);
        s.WriteI32(m.Y);
        WriteZeros(s, 4);
        s.WriteU8(m.ScaleX);
        s.WriteU8(m.ScaleY);
        WriteZeros(s, 22);
        break;
    }
    case kCmdNote: {
        const auto& n = static_cast<const TNoteCommand&>(item);
        s.WriteU8(kCmdNote);
        if (!const_cast<TNoteList&>(n.Notes).SaveToStream(s))
            throw EStreamError("note list cannot be written");
        break;
    }
    case kCmdDelay: {
        const auto& d = static_cast<const TDelayCommand&>(item);
        s.WriteU8(kCmdDelay);
        WriteZeros(s, 3);
        s.WriteI32(d.Delay);
        break;
    }
    case kCmdOpenFile: {
        const auto& f = static_cast<const TShowCmdOpenFile&>(item);
        s.WriteU8(kCmdOpenFile);
        WriteZeros(s, 3);
        WriteString(s, ExtractFileName(f.FileName));
        break;
    }
    default:
        throw EStreamError("unknown command kind");
    }
}

// ---- header ----

bool TExampleList::ReadShowHeader(TStream& s) {
    const std::string sig = GetSignature();
    std::string got(sig.size(), '\0');
    if (s.Read(got.data(), got.size()) != got.size() || got != sig) {
        Status = kShowBadSignature;
        return false;
    }
    Status = kShowReadError; // whatever fails from here on is a read error, unless the version is wrong
    Header.Version = s.ReadU32();
    if (Header.Version != static_cast<uint32_t>(GetVersion())) {
        Status = kShowBadVersion;
        return false;
    }
    s.Skip(8);
    Header.ReferenceWidth = s.ReadI32();
    Header.ReferenceHeight = s.ReadI32();
    s.Skip(72);
    const uint32_t count = s.ReadU32();
    for (uint32_t i = 0; i < count; ++i)
        Languages.push_back(ReadString(s));
    const uint32_t size = s.ReadU32();
    std::vector<uint8_t> snapshot = s.ReadBytes(size);
    Snapshot = TMemoryStream(std::move(snapshot));
    Status = kShowOk;
    return true;
}

bool TExampleList::WriteShowHeader(TStream& s) {
    const std::string sig = GetSignature();
    s.Write(sig.data(), sig.size());
    Header.Version = static_cast<uint32_t>(GetVersion());
    s.WriteU32(Header.Version);
    WriteZeros(s, 8);
    s.WriteI32(Header.ReferenceWidth);
    s.WriteI32(Header.ReferenceHeight);
    WriteZeros(s, 72);
    s.WriteU32(static_cast<uint32_t>(Languages.size()));
    for (const std::string& name : Languages)
        WriteString(s, name);
    s.WriteU32(static_cast<uint32_t>(Snapshot.Size()));
    s.Write(Snapshot.Bytes().data(), Snapshot.Bytes().size());
    return true;
}

// ---- whole example ----

bool TExampleList::ReadAll(TStream& s) {
    Status = kShowOk;
    try {
        if (!ReadShowHeader(s)) {
            if (Status == kShowOk) Status = kShowReadError;
            return false;
        }
        const uint32_t count = s.ReadU32();
        // A scaled command in a show without a reference size is played unscaled
        // (ScaleCoordinate).
        for (uint32_t i = 0; i < count; ++i)
            items_.push_back(ReadItem(s));
        return true;
    } catch (const std::exception&) {
        if (Status == kShowOk) Status = kShowReadError;
        return false;
    }
}

bool TExampleList::LoadFromStream(TStream& s) {
    std::unique_ptr<TExampleList> fresh = NewEmpty();
    fresh->FileName = FileName; // kind-3 commands take the example's folder
    const bool ok = fresh->ReadAll(s);
    Status = fresh->Status;
    if (!ok) {
        ReportError(Status);
        return false;
    }
    SwapContent(*fresh);
    return true;
}

bool TExampleList::WriteAll(TStream& s) {
    Status = kShowOk;
    try {
        if (WriteShowHeader(s) && TMyList<TShowCommand>::SaveToStream(s)) return true;
    } catch (const std::exception&) {
    }
    Status = kShowWriteError;
    return false;
}

bool TExampleList::SaveToStream(TStream& s) {
    if (WriteAll(s)) return true;
    ReportError(Status);
    return false;
}

bool TExampleList::LoadFromFile(const std::string& path) {
    return LoadFromPath(PathFromSystem(path));
}

bool TExampleList::SaveToFile(const std::string& path) {
    return SaveToPath(PathFromSystem(path));
}

std::filesystem::path TExampleList::CurrentPath() const {
    if (!FilePath.empty() && SystemFromPath(FilePath) == FileName) return FilePath;
    return PathFromSystem(FileName);
}

bool TExampleList::LoadFromPath(const std::filesystem::path& path) {
    FileName = SystemFromPath(path);
    FilePath = path;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        FileName.clear();
        FilePath.clear();
        return false;
    }
    bool ok = false;
    try {
        TFileStream in(path.native(), TFileStream::Mode::Read);
        ok = LoadFromStream(in);
    } catch (const std::exception&) {
        Status = kShowReadError;
        ReportError(Status);
        ok = false;
    }
    if (!ok) {
        FileName.clear();
        FilePath.clear();
    }
    return ok;
}

bool TExampleList::SaveToPath(const std::filesystem::path& path) {
    FileName = SystemFromPath(path);
    FilePath = path;
    Status = kShowOk;
    std::string reason;
    const bool ok = SaveFileSafely(
        path.native(), [this](TStream& s) { return WriteAll(s); }, reason);
    if (!ok) {
        Status = kShowWriteError;
        ReportError(Status);
        FileName.clear();
        FilePath.clear();
    }
    return ok;
}

void TExampleList::SwapContent(TExampleList& other) {
    items_.swap(other.items_);
    Languages.swap(other.Languages);
    std::swap(Snapshot, other.Snapshot);
    std::swap(Header, other.Header);
}

void TExampleList::Clear() {
    TMyList<TShowCommand>::Clear();
    Snapshot = TMemoryStream();
    Header = TExampleHeader();
    Languages.clear();
}

void TExampleList::Assign(const TExampleList& source) {
    if (&source == this) {
        currentLanguage_ = 0;
        return;
    }
    std::vector<std::unique_ptr<TShowCommand>> copies;
    copies.reserve(source.items_.size());
    for (const auto& c : source.items_)
        copies.push_back(c->Clone());
    TMyList<TShowCommand>::Clear();
    for (auto& c : copies)
        items_.push_back(std::move(c));
    Header = source.Header;
    Snapshot = TMemoryStream(source.Snapshot.Bytes());
    Languages = source.Languages;
    currentLanguage_ = 0;
}

// ---- languages and notes ----

int TExampleList::CurrentLanguage() const {
    return currentLanguage_ >= 0 && currentLanguage_ < static_cast<int>(Languages.size()) ? currentLanguage_
                                                                                          : -1;
}

void TExampleList::SetCurrentLanguage(int index) {
    currentLanguage_ = index >= 0 && index < static_cast<int>(Languages.size()) ? index : 0;
}

void TExampleList::AddLanguage(const std::string& name) {
    for (const std::string& l : Languages)
        if (SameTextAnsi(l, name)) return;
    Languages.push_back(name);
    for (const auto& c : items_)
        if (c->Kind == kCmdNote) static_cast<TNoteCommand&>(*c).Notes.AddNote(0, "");
}

void TExampleList::RenameLanguage(int index, const std::string& name) {
    if (index < 0 || index >= static_cast<int>(Languages.size())) return;
    Languages[index] = name;
}

void TExampleList::DeleteLanguage(int index) {
    if (index < 0 || index >= static_cast<int>(Languages.size())) return;
    Languages.erase(Languages.begin() + index);
    for (const auto& c : items_)
        if (c->Kind == kCmdNote) static_cast<TNoteCommand&>(*c).Notes.Delete(index);
}

void TExampleList::AddAction(const TMouseCommand& command) {
    auto m = std::make_unique<TMouseCommand>(command);
    m->Kind = kCmdMouse;
    Add(std::move(m));
}

void TExampleList::InsertDelay(int32_t ms, int index) {
    auto d = std::make_unique<TDelayCommand>();
    d->Delay = ms;
    Insert(index, std::move(d));
}

int TExampleList::InsertNote(int32_t time, const std::string& text, int index) {
    const int lang = CurrentLanguage();
    if (lang < 0) return -1;
    auto n = std::make_unique<TNoteCommand>();
    for (size_t i = 0; i < Languages.size(); ++i)
        n->Notes.AddNote(0, "");
    n->Notes[lang]->Time = time;
    n->Notes[lang]->Text = text;
    if (index < 0) index = 0;
    if (index > Count()) index = Count();
    Insert(index, std::move(n));
    return index;
}

TNoteItem* TExampleList::CurrentNote(const TShowCommand* command) const {
    const int lang = CurrentLanguage();
    if (lang < 0 || !command || command->Kind != kCmdNote) return nullptr;
    return static_cast<const TNoteCommand*>(command)->Notes[lang];
}

void TExampleList::GetNote(const TShowCommand* command, int32_t& time, std::string& text) const {
    const TNoteItem* note = CurrentNote(command);
    time = note ? note->Time : 0;
    text = note ? note->Text : std::string();
}

void TExampleList::SetNote(TShowCommand* command, int32_t time, const std::string& text) {
    TNoteItem* note = CurrentNote(command);
    if (!note) return;
    note->Time = time;
    note->Text = text;
}

// ---- the workspace's example ----

int ExampleErrorMessage(uint8_t code) {
    switch (code) {
    case kShowWriteError:
        return 25;
    case kShowReadError:
        return 24;
    case kShowBadSignature:
        return 22;
    case kShowBadVersion:
        return 23;
    default:
        return 0;
    }
}

void TPluginExample::ReportError(uint8_t code) {
    const int message = ExampleErrorMessage(code);
    if (message == 0) return;
    LastError = TExampleError{code, message, FileName};
    if (OnError) OnError(message, FileName);
}

bool TPluginExample::ReadShowHeader(TStream& s) {
    if (!TExampleList::ReadShowHeader(s)) return false;
    Status = kShowReadError;
    ImageInfo.Width = s.ReadI32();
    ImageInfo.Height = s.ReadI32();
    ImageInfo.Checksum = s.ReadI32();
    char name[kImageNameMax + 1];
    s.ReadExact(name, sizeof name);
    // At most 30 characters, even when the field lacks its terminator.
    ImageInfo.ImageName.assign(name, std::find(name, name + kImageNameMax, '\0'));
    s.Skip(1);
    Status = kShowOk;
    return true;
}

bool TPluginExample::WriteShowHeader(TStream& s) {
    if (!TExampleList::WriteShowHeader(s)) return false;
    s.WriteI32(ImageInfo.Width);
    s.WriteI32(ImageInfo.Height);
    s.WriteI32(ImageInfo.Checksum);
    char name[kImageNameMax + 2] = {};
    std::memcpy(name, ImageInfo.ImageName.data(), std::min(ImageInfo.ImageName.size(), kImageNameMax));
    s.Write(name, sizeof name); // 31 bytes of name and its terminator, then the reserved byte
    return true;
}

void TPluginExample::SwapContent(TExampleList& other) {
    TExampleList::SwapContent(other);
    std::swap(ImageInfo, static_cast<TPluginExample&>(other).ImageInfo);
}
