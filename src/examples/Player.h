#pragma once
// What the recorder and the player decide, without a window: where a mouse command's point is
// anchored and where it lands again, what each recorded message appends, the steps of playback
// and of the gliding pointer, the keys that act while an example plays, whether the example's
// image is the one being worked on, and the hand-over file of the hint program.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Image.h"
#include "engine/ImageDesc.h"
#include "examples/ExampleList.h"

struct TShowPoint {
    int32_t x = 0, y = 0;
    bool operator==(const TShowPoint&) const = default;
};

// The main window as the anchors see it, in screen coordinates.
class TAnchorGeometry {
  public:
    virtual ~TAnchorGeometry() = default;
    // The client origin of the program's active dialog-style window other than the main window.
    virtual std::optional<TShowPoint> DialogOrigin() const = 0;
    // The anchor of an open drop-down list (snOptionPanel, snUndoPanel, snExperiencePanel), or snNone.
    virtual uint8_t OpenDropDown() const = 0;
    // The client rectangle of the control an anchor names (snToolPanel1 .. snpnlScale2); none when
    // the control is not shown.
    virtual std::optional<TRect> ControlRect(uint8_t anchor) const = 0;
    // Between paint-box coordinates of pane 0 (left) or 1 (right) and image pixel coordinates.
    virtual TShowPoint PaneToImage(int pane, TShowPoint local) const = 0;
    virtual TShowPoint ImageToPane(int pane, TShowPoint image) const = 0;
    virtual int32_t OptionPanelWidth() const = 0;
    virtual int32_t BottomPanelHeight() const = 0;
    virtual int32_t ScreenWidth() const = 0;
    virtual int32_t ScreenHeight() const = 0;
};

// The controls searched for the point, in the order they are tried (children before the panel
// holding them).
const std::vector<uint8_t>& AnchorSearchOrder();
// Anchors never recorded nor played: none and the four scroll bars.
bool AnchorIgnored(uint32_t anchor);

struct TLocatedPoint {
    uint8_t anchor = snNone;
    int32_t x = 0, y = 0;
    uint8_t scaleX = 1, scaleY = 1;
    bool operator==(const TLocatedPoint&) const = default;
};

// The anchor of screen point p and the point relative to it. With `preset` other than snNone the
// anchor is that one. A relative anchor without an earlier absolute mouse command to lean on
// falls back to the anchor the point lies in.
TLocatedPoint LocateAnchor(const TAnchorGeometry& g, const TExampleList& example, TShowPoint p,
                           uint8_t preset = snNone);
// The screen point of command `index` (a mouse command), clamped to the screen.
TShowPoint ResolveAnchor(const TAnchorGeometry& g, const TExampleList& example, int index);
// The nearest mouse command before `index` whose anchor is not relative, or -1.
int RelativeBase(const TExampleList& example, int index);

// --- Recording ---------------------------------------------------------------------------------

enum class TRecordedMessage {
    LeftDown,
    LeftDblClk,
    RightDown,
    RightDblClk,
    LeftUp,
    RightUp,
    MouseMove,
    SyntheticClick, // message 1185: a command reached through a popup menu
};
// The message the popup menus' handlers pass to the recorder.
inline constexpr unsigned kSyntheticClickMessage = 1185;
inline constexpr int32_t kRecordedPause = 1000;

// Appends what the message at screen point p records; false when it records nothing.
bool RecordMessage(TExampleList& example, const TAnchorGeometry& g, TRecordedMessage message, TShowPoint p,
                   bool leftButtonHeld);

// --- The Master window's rules -----------------------------------------------------------------

struct TMasterButtonStates {
    bool stop = false, play = false, cont = false, edit = false, open = false, save = false, saveAs = false;
    bool operator==(const TMasterButtonStates&) const = default;
};
// `editorAvailable`: Edit needs an editor to open.
TMasterButtonStates MasterButtonStates(bool recordDown, bool hasCommands, bool modified,
                                       bool editorAvailable);
// "Master", or "Master: <file name without folder>" / "Master: Untitled".
std::string MasterCaption(const TExampleList& example);

// --- Playback ----------------------------------------------------------------------------------

inline constexpr int32_t kMinPlaySpeed = 1;
inline constexpr int32_t kMaxPlaySpeed = 20;
inline constexpr int32_t kStartPlaySpeed = 3;
// The extra information every synthetic mouse event carries.
inline constexpr uintptr_t kSyntheticInputInfo = 7;

enum class TPlayStepKind { End, Skip, Buttons, Glide, Note, Delay };
struct TPlayStep {
    TPlayStepKind kind = TPlayStepKind::End;
    uint8_t action = 0;
    TShowPoint point;            // Buttons, Glide: the screen point
    bool offScreen = false;      // the recorded point lies beyond the screen (point is clamped)
    std::optional<TRect> reveal; // image rectangle to bring into view first
    int revealPane = 0;          // 0 left, 1 right
    int32_t time = 0;            // Note: display time; Delay: the pause
    std::string text;            // Note
};
// What playing command `index` does. The look-ahead that reveals the image spot of a gliding move
// is left out when the commands it needs are missing or not mouse commands.
TPlayStep PlanPlayStep(const TExampleList& example, const TAnchorGeometry& g, int index);

struct TButtonEvent {
    bool right;
    bool down;
    bool operator==(const TButtonEvent&) const = default;
};
// The button presses of actions 0 to 7; none for the others.
std::vector<TButtonEvent> ButtonEvents(uint8_t action);

// Milliseconds between glide steps for a speed.
uint32_t GlideInterval(int32_t speed);
struct TGlideStep {
    bool arrived = false;
    TShowPoint next; // where the pointer goes when it has not arrived
    bool operator==(const TGlideStep&) const = default;
};
TGlideStep GlideStep(TShowPoint pointer, TShowPoint target, int32_t speed);

// A key pressed while playing.
enum class TPlayKeyAction { Break, Stop, Speed, Beep };
struct TPlayKey {
    TPlayKeyAction action = TPlayKeyAction::Beep;
    bool beep = false;
    bool passOn = false; // the message goes on to the window
};
// Speed keys change `speed` within 1..20 and beep at the limits.
TPlayKey PlayingKeyDown(unsigned virtualKey, int32_t& speed);

// CheckExampleImage's comparison: same size, and the stored checksum within 0.5 % of the current
// one (rounded to nearest, ties to even).
bool ImageMatches(const TExampleImageInfo& info, int32_t width, int32_t height, uint32_t checksum);

// ImageChecksum of a workspace image as the host sent it: red, green, blue, rows without padding.
uint32_t HostImageChecksum(const TBgrImage& image);

// The notes' language: -1 when the chooser must ask (more than two languages), else 1 for the
// language named "Русский" (Windows-1251) and 0 otherwise.
int NotesLanguage(size_t languageCount, const std::string& languageName);

// --- The hint program --------------------------------------------------------------------------

inline constexpr const char* kHintProgram = "ExHint.exe";
inline constexpr const char* kHintFilePrefix = "~qz";
// The four texts: caption (104), the explanation (105 to 110), the image's label (111) and the
// image's path in the program folder. `message` gives Messages n.
std::vector<std::string> ImageHintTexts(const std::function<std::string(int)>& message,
                                        const std::string& programFolder, const std::string& imageName);
// Each text as a u32 byte count and its bytes.
std::vector<uint8_t> HandOverBytes(const std::vector<std::string>& texts);
// Reads the hand-over bytes back; false when they are cut short or hold more than four texts.
bool ReadHandOver(const std::vector<uint8_t>& bytes, std::vector<std::string>& texts);
// The built-in example's file: the program folder, "\\", the name and ".epf".
std::string ExamplePath(const std::string& programFolder, const std::string& name);
