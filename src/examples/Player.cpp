#include "examples/Player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "forms/AnsiText.h"
#include "forms/MessageFormat.h"
#include "platform/FileNames.h"

namespace {

bool Contains(const TRect& r, TShowPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

const TMouseCommand* MouseAt(const TExampleList& example, int index) {
    if (index < 0 || index >= example.Count()) return nullptr;
    const TShowCommand* c = example.Items(index);
    return c && c->Kind == kCmdMouse ? static_cast<const TMouseCommand*>(c) : nullptr;
}

int PaneOf(uint8_t anchor) {
    return anchor == snImage1 ? 0 : 1;
}

// The control whose client coordinates an anchor's point is in (the paint boxes for the image
// anchors, which then convert to the image).
std::optional<TShowPoint> ControlOrigin(const TAnchorGeometry& g, uint8_t anchor) {
    const std::optional<TRect> r = g.ControlRect(anchor);
    if (!r) return std::nullopt;
    return TShowPoint{r->left, r->top};
}

// Where the point lies, ignoring any preset: steps 1 to 3 of locating, with the local point.
TLocatedPoint LocateAbsolute(const TAnchorGeometry& g, TShowPoint p) {
    TLocatedPoint out;
    if (const std::optional<TShowPoint> dialog = g.DialogOrigin()) {
        out.anchor = snDialog;
        out.x = p.x - dialog->x;
        out.y = p.y - dialog->y;
        return out;
    }
    if (const uint8_t open = g.OpenDropDown(); open != snNone) {
        out.anchor = open;
    } else {
        for (uint8_t a : AnchorSearchOrder()) {
            const std::optional<TRect> r = g.ControlRect(a);
            if (r && Contains(*r, p)) {
                out.anchor = a;
                break;
            }
        }
    }
    if (out.anchor == snNone) {
        out.x = p.x;
        out.y = p.y;
        return out;
    }
    const TShowPoint origin = ControlOrigin(g, out.anchor).value_or(TShowPoint{});
    TShowPoint local{p.x - origin.x, p.y - origin.y};
    if (out.anchor == snImage1 || out.anchor == snImage2) {
        local = g.PaneToImage(PaneOf(out.anchor), local);
        out.scaleX = out.scaleY = 0;
    }
    out.x = local.x;
    out.y = local.y;
    return out;
}

// The screen point of a mouse command before clamping; relative commands add their base's point.
TShowPoint ResolveUnclamped(const TAnchorGeometry& g, const TExampleList& example, int index) {
    const TMouseCommand* m = MouseAt(example, index);
    if (!m) return {};
    int32_t x = m->X, y = m->Y;
    if (m->ScaleX) x = ScaleCoordinate(x, g.OptionPanelWidth(), example.Header.ReferenceWidth);
    if (m->ScaleY) y = ScaleCoordinate(y, g.BottomPanelHeight(), example.Header.ReferenceHeight);
    const uint8_t anchor = static_cast<uint8_t>(m->Anchor & 0xFF);
    switch (anchor) {
    case snDialog: {
        const TShowPoint o = g.DialogOrigin().value_or(TShowPoint{});
        return {o.x + x, o.y + y};
    }
    case snRelative: {
        const int base = RelativeBase(example, index);
        const TShowPoint b = base >= 0 ? ResolveUnclamped(g, example, base) : TShowPoint{};
        return {b.x + x, b.y + y};
    }
    case snImage1:
    case snImage2: {
        const TShowPoint local = g.ImageToPane(PaneOf(anchor), {x, y});
        const TShowPoint o = ControlOrigin(g, anchor).value_or(TShowPoint{});
        return {o.x + local.x, o.y + local.y};
    }
    default: {
        const TShowPoint o = ControlOrigin(g, anchor).value_or(TShowPoint{});
        return {o.x + x, o.y + y};
    }
    }
}

TMouseCommand MakeCommand(const TLocatedPoint& at, uint8_t action) {
    TMouseCommand c;
    c.Action = action;
    c.Anchor = at.anchor;
    c.X = at.x;
    c.Y = at.y;
    c.ScaleX = at.scaleX;
    c.ScaleY = at.scaleY;
    return c;
}

void AddMoveThen(TExampleList& example, const TLocatedPoint& at, uint8_t action) {
    example.AddAction(MakeCommand(at, kActMouseMove));
    example.AddAction(MakeCommand(at, action));
}

} // namespace

const std::vector<uint8_t>& AnchorSearchOrder() {
    static const std::vector<uint8_t> order = {
        snToolPanel1,    snToolPanel2,         snImage1,      snImage2,
        snHScrollBar1,   snHScrollBar2,        snVScrollBar1, snVScrollBar2,
        snUndoPanel,     snExperiencePanel,    snStartButton, snAutocorrection,
        snColorPointBox, snReplaceImageButton, snSynchronize, snPalette,
        snAddColor,      snEditColor,          snDeleteColor, snFromImage,
        snOptionPanel,   snOkCancelPanel,      snpnlScale1,   snpnlScale2,
    };
    return order;
}

bool AnchorIgnored(uint32_t anchor) {
    const uint8_t a = static_cast<uint8_t>(anchor & 0xFF);
    return a == snNone || (a >= snHScrollBar1 && a <= snVScrollBar2) || a >= kAnchorCount;
}

int RelativeBase(const TExampleList& example, int index) {
    for (int i = std::min(index, example.Count()) - 1; i >= 0; --i)
        if (const TMouseCommand* m = MouseAt(example, i); m && (m->Anchor & 0xFF) != snRelative) return i;
    return -1;
}

TLocatedPoint LocateAnchor(const TAnchorGeometry& g, const TExampleList& example, TShowPoint p,
                           uint8_t preset) {
    if (preset == snRelative) {
        const int base = RelativeBase(example, example.Count());
        if (base < 0) return LocateAbsolute(g, p);
        const TShowPoint s = ResolveUnclamped(g, example, base);
        TLocatedPoint out;
        out.anchor = snRelative;
        out.x = p.x - s.x;
        out.y = p.y - s.y;
        return out;
    }
    TLocatedPoint out = LocateAbsolute(g, p);
    if (preset == snNone) return out;
    // Another preset: the point in that control's coordinates.
    out = {};
    out.anchor = preset;
    if (preset == snDialog) {
        const TShowPoint o = g.DialogOrigin().value_or(TShowPoint{});
        out.x = p.x - o.x;
        out.y = p.y - o.y;
        return out;
    }
    const TShowPoint o = ControlOrigin(g, preset).value_or(TShowPoint{});
    TShowPoint local{p.x - o.x, p.y - o.y};
    if (preset == snImage1 || preset == snImage2) {
        local = g.PaneToImage(PaneOf(preset), local);
        out.scaleX = out.scaleY = 0;
    }
    out.x = local.x;
    out.y = local.y;
    return out;
}

TShowPoint ResolveAnchor(const TAnchorGeometry& g, const TExampleList& example, int index) {
    TShowPoint p = ResolveUnclamped(g, example, index);
    p.x = std::clamp(p.x, 0, std::max(0, g.ScreenWidth() - 1));
    p.y = std::clamp(p.y, 0, std::max(0, g.ScreenHeight() - 1));
    return p;
}

// --- Recording ---------------------------------------------------------------------------------

bool RecordMessage(TExampleList& example, const TAnchorGeometry& g, TRecordedMessage message, TShowPoint p,
                   bool leftButtonHeld) {
    TLocatedPoint at = LocateAnchor(g, example, p);
    if (AnchorIgnored(at.anchor)) return false;
    switch (message) {
    case TRecordedMessage::LeftDown:
        AddMoveThen(example, at, kActLButtonDown);
        return true;
    case TRecordedMessage::LeftDblClk:
        AddMoveThen(example, at, kActLButtonDblClk);
        return true;
    case TRecordedMessage::RightDown:
        AddMoveThen(example, at, kActRButtonDown);
        return true;
    case TRecordedMessage::RightDblClk:
        AddMoveThen(example, at, kActRButtonDblClk);
        return true;
    case TRecordedMessage::LeftUp:
    case TRecordedMessage::RightUp: {
        const bool left = message == TRecordedMessage::LeftUp;
        // Only the matching press at the same spot becomes a click; anything else stays a press
        // and a release, so that a drag plays back as one.
        TMouseCommand* last = example.Count() > 0 && example.Items(example.Count() - 1)->Kind == kCmdMouse
                                  ? static_cast<TMouseCommand*>(example.Items(example.Count() - 1))
                                  : nullptr;
        const uint8_t down = left ? kActLButtonDown : kActRButtonDown;
        if (last && last->Action == down && last->Anchor == at.anchor && last->X == at.x && last->Y == at.y)
            last->Action = left ? kActLButtonClick : kActRButtonClick;
        else
            AddMoveThen(example, at, left ? kActLButtonUp : kActRButtonUp);
        example.AddDelay(kRecordedPause);
        return true;
    }
    case TRecordedMessage::MouseMove: {
        if (example.Count() == 0 || leftButtonHeld) return false;
        const TMouseCommand* last = MouseAt(example, example.Count() - 1);
        if (!last || last->Action != kActLButtonDown) return false;
        AddMoveThen(example, at, kActLButtonUp);
        example.AddDelay(kRecordedPause);
        return true;
    }
    case TRecordedMessage::SyntheticClick:
        at = LocateAnchor(g, example, p, snRelative);
        AddMoveThen(example, at, kActLButtonClick);
        example.AddDelay(kRecordedPause);
        return true;
    }
    return false;
}

// --- The Master window's rules -----------------------------------------------------------------

TMasterButtonStates MasterButtonStates(bool recordDown, bool hasCommands, bool modified,
                                       bool editorAvailable) {
    TMasterButtonStates s;
    s.stop = recordDown;
    s.play = s.cont = hasCommands && !recordDown;
    s.edit = editorAvailable && (recordDown || hasCommands);
    s.open = !recordDown;
    s.save = hasCommands && !recordDown && modified;
    s.saveAs = hasCommands && !recordDown;
    return s;
}

std::string MasterCaption(const TExampleList& example) {
    if (example.Count() == 0) return "Master";
    const std::string name = example.FileName.empty() ? "Untitled" : ExtractFileName(example.FileName);
    return "Master: " + name;
}

// --- Playback ----------------------------------------------------------------------------------

TPlayStep PlanPlayStep(const TExampleList& example, const TAnchorGeometry& g, int index) {
    TPlayStep step;
    if (index < 0 || index >= example.Count()) return step;
    const TShowCommand* c = example.Items(index);
    switch (c->Kind) {
    case kCmdMouse: {
        const auto* m = static_cast<const TMouseCommand*>(c);
        if (AnchorIgnored(m->Anchor) || m->Action >= kActionCount) {
            step.kind = TPlayStepKind::Skip;
            return step;
        }
        const uint8_t anchor = static_cast<uint8_t>(m->Anchor & 0xFF);
        if ((anchor == snImage1 || anchor == snImage2) && m->Action == kActMouseMove) {
            if (const TMouseCommand* next = MouseAt(example, index + 1)) {
                if (next->Action == kActLButtonClick || next->Action == kActRButtonClick) {
                    step.reveal = TRect{next->X, next->Y, next->X + 1, next->Y + 1};
                } else if (next->Action == kActLButtonDown || next->Action == kActRButtonDown) {
                    const TMouseCommand* up = MouseAt(example, index + 3);
                    if (up && (up->Action == kActLButtonUp || up->Action == kActRButtonUp))
                        step.reveal = TRect{std::min(next->X, up->X), std::min(next->Y, up->Y),
                                            std::max(next->X, up->X) + 1, std::max(next->Y, up->Y) + 1};
                }
                step.revealPane = PaneOf(anchor);
            }
        }
        step.action = m->Action;
        step.point = ResolveAnchor(g, example, index);
        const TShowPoint unclamped = ResolveUnclamped(g, example, index);
        step.offScreen = unclamped.x != step.point.x || unclamped.y != step.point.y;
        step.kind = m->Action == kActMouseMove    ? TPlayStepKind::Glide
                    : m->Action == kActMoveWindow ? TPlayStepKind::Skip
                                                  : TPlayStepKind::Buttons;
        return step;
    }
    case kCmdNote:
        step.kind = TPlayStepKind::Note;
        example.GetNote(c, step.time, step.text);
        return step;
    case kCmdDelay:
        step.kind = TPlayStepKind::Delay;
        step.time = static_cast<const TDelayCommand*>(c)->Delay;
        return step;
    default:
        step.kind = TPlayStepKind::Skip;
        return step;
    }
}

std::vector<TButtonEvent> ButtonEvents(uint8_t action) {
    const bool right = action >= kActRButtonDown && action <= kActRButtonDblClk;
    switch (action) {
    case kActLButtonDown:
    case kActRButtonDown:
        return {{right, true}};
    case kActLButtonUp:
    case kActRButtonUp:
        return {{right, false}};
    case kActLButtonClick:
    case kActRButtonClick:
        return {{right, true}, {right, false}};
    case kActLButtonDblClk:
    case kActRButtonDblClk:
        return {{right, true}, {right, false}, {right, true}, {right, false}};
    default:
        return {};
    }
}

uint32_t GlideInterval(int32_t speed) {
    return speed == 1 ? 3 : speed == 2 ? 2 : 1;
}

TGlideStep GlideStep(TShowPoint pointer, TShowPoint target, int32_t speed) {
    TGlideStep out;
    const double dx = static_cast<double>(pointer.x) - target.x;
    const double dy = static_cast<double>(pointer.y) - target.y;
    if (dx == 0 && dy == 0) {
        out.arrived = true;
        out.next = pointer;
        return out;
    }
    const double step = speed > 1 ? speed : 2;
    const double f = std::min(1.0, step / std::sqrt(dx * dx + dy * dy));
    out.next = {pointer.x - static_cast<int32_t>(std::trunc(dx * f)),
                pointer.y - static_cast<int32_t>(std::trunc(dy * f))};
    return out;
}

TPlayKey PlayingKeyDown(unsigned virtualKey, int32_t& speed) {
    constexpr unsigned kCancel = 0x03, kEscape = 0x1B, kPrior = 0x21, kNext = 0x22;
    TPlayKey k;
    switch (virtualKey) {
    case kCancel:
        k.action = TPlayKeyAction::Break;
        k.passOn = true;
        return k;
    case kEscape:
        k.action = TPlayKeyAction::Stop;
        k.passOn = true;
        return k;
    case kPrior:
    case kNext: {
        k.action = TPlayKeyAction::Speed;
        k.passOn = true;
        const bool up = virtualKey == kPrior;
        if (up ? speed < kMaxPlaySpeed : speed > kMinPlaySpeed)
            speed += up ? 1 : -1;
        else
            k.beep = true;
        return k;
    }
    default:
        k.action = TPlayKeyAction::Beep;
        k.beep = true;
        return k;
    }
}

bool ImageMatches(const TExampleImageInfo& info, int32_t width, int32_t height, uint32_t checksum) {
    if (info.Width != width || info.Height != height) return false;
    // t = C * 0.005 = C / 200 to the nearest integer, ties to even, in integers so that a tie is one.
    const int64_t c = checksum;
    int64_t t = c / 200;
    const int64_t rest = c % 200;
    if (rest > 100 || (rest == 100 && (t & 1))) ++t;
    const int64_t stored = static_cast<uint32_t>(info.Checksum);
    return c - t <= stored && stored <= c + t;
}

uint32_t HostImageChecksum(const TBgrImage& image) {
    std::vector<uint8_t> first;
    for (int32_t y = 0; y < image.height && first.size() < 256; ++y) {
        const uint8_t* row = image.Row(y);
        for (int32_t x = 0; x < image.width && first.size() < 256; ++x)
            for (int c = 2; c >= 0 && first.size() < 256; --c)
                first.push_back(row[3 * x + c]);
    }
    return ImageChecksum(first);
}

int NotesLanguage(size_t languageCount, const std::string& languageName) {
    if (languageCount > 2) return -1;
    return languageName == kRussianLanguageName ? 1 : 0;
}

// --- The hint program --------------------------------------------------------------------------

std::vector<std::string> ImageHintTexts(const std::function<std::string(int)>& message,
                                        const std::string& programFolder, const std::string& imageName) {
    std::string body = FormatMessageText(message(105), {imageName});
    body += '\n';
    body += message(106);
    body += '\n';
    body += FormatMessageText(message(107), {imageName});
    for (int n : {108, 109, 110}) {
        body += '\n';
        body += message(n);
    }
    // The picture is a file of the program folder; a name that would lead out of it shows none.
    return {message(104), body, message(111),
            IsBareFileName(imageName) ? programFolder + "\\" + imageName : ""};
}

std::vector<uint8_t> HandOverBytes(const std::vector<std::string>& texts) {
    std::vector<uint8_t> out;
    for (const std::string& t : texts) {
        const uint32_t n = static_cast<uint32_t>(t.size());
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<uint8_t>(n >> (8 * b)));
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

bool ReadHandOver(const std::vector<uint8_t>& bytes, std::vector<std::string>& texts) {
    texts.clear();
    size_t at = 0;
    while (at < bytes.size()) {
        if (texts.size() == 4 || bytes.size() - at < 4) return false;
        uint32_t n = 0;
        for (int b = 0; b < 4; ++b)
            n |= static_cast<uint32_t>(bytes[at + b]) << (8 * b);
        at += 4;
        if (n > bytes.size() - at) return false;
        texts.emplace_back(reinterpret_cast<const char*>(bytes.data() + at), n);
        at += n;
    }
    return texts.size() == 4;
}

std::string ExamplePath(const std::string& programFolder, const std::string& name) {
    return programFolder + "\\" + name + ".epf";
}
