#pragma once
// Example shows: the recorded commands, the note languages, the workspace snapshot and the image block,
// in memory and in their file form.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/MyLists.h"
#include "engine/Stream.h"

// Kinds of show commands: the first byte of every stored command.
enum : uint8_t { kCmdMouse = 0, kCmdNote = 1, kCmdDelay = 2, kCmdOpenFile = 3 };

// Mouse actions, byte 1 of a mouse command.
enum : uint8_t {
    kActLButtonDown = 0,
    kActLButtonUp,
    kActLButtonClick,
    kActLButtonDblClk,
    kActRButtonDown,
    kActRButtonUp,
    kActRButtonClick,
    kActRButtonDblClk,
    kActMouseMove,
    kActMoveWindow,
    kActionCount
};

// Anchors: the part of the main window a mouse command's point is relative to.
enum : uint8_t {
    snNone = 0,
    snDialog,
    snRelative,
    snToolPanel1,
    snToolPanel2,
    snImage1,
    snImage2,
    snHScrollBar1,
    snHScrollBar2,
    snVScrollBar1,
    snVScrollBar2,
    snUndoPanel,
    snStartButton,
    snAutocorrection,
    snColorPointBox,
    snReplaceImageButton,
    snSynchronize,
    snPalette,
    snAddColor,
    snEditColor,
    snDeleteColor,
    snFromImage,
    snOptionPanel,
    snOkCancelPanel,
    snExperiencePanel,
    snpnlScale1,
    snpnlScale2,
    kAnchorCount
};

// The texts the editor shows; empty for a code outside the table.
std::string MouseActionName(unsigned action);
std::string AnchorName(unsigned anchor);

// Status of the last load or save; ReportError turns it into a message.
enum : uint8_t {
    kShowOk = 0,
    kShowWriteError = 1,
    kShowReadError = 2,
    kShowBadSignature = 3,
    kShowBadVersion = 4,
};

struct TShowCommand {
    uint8_t Kind;
    explicit TShowCommand(uint8_t kind) : Kind(kind) {}
    virtual ~TShowCommand() = default;
    virtual std::unique_ptr<TShowCommand> Clone() const = 0;
};

constexpr size_t kMouseCommandSize = 44;
struct TMouseCommand : TShowCommand {
    uint8_t Action = 0;
    uint32_t Anchor = 0; // only the low byte is used
    int32_t X = 0;
    int32_t Y = 0;
    uint8_t ScaleX = 0; // 1 = scale x on playback
    uint8_t ScaleY = 0;
    TMouseCommand() : TShowCommand(kCmdMouse) {}
    std::unique_ptr<TShowCommand> Clone() const override { return std::make_unique<TMouseCommand>(*this); }
};

struct TNoteItem {
    int32_t Time = 0; // display time in milliseconds
    std::string Text;
};

// u32 count, then per note an i32 time and a text.
class TNoteList : public TMyList<TNoteItem> {
  public:
    std::unique_ptr<TNoteItem> ReadItem(TStream& s) override;
    void WriteItem(TStream& s, const TNoteItem& item) override;
    void AddNote(int32_t time, const std::string& text) {
        Add(std::make_unique<TNoteItem>(TNoteItem{time, text}));
    }
};

// One note per language, in language order.
struct TNoteCommand : TShowCommand {
    TNoteList Notes;
    TNoteCommand() : TShowCommand(kCmdNote) {}
    std::unique_ptr<TShowCommand> Clone() const override;
};

constexpr size_t kDelayCommandSize = 8;
struct TDelayCommand : TShowCommand {
    int32_t Delay = 0; // pause in milliseconds
    TDelayCommand() : TShowCommand(kCmdDelay) {}
    std::unique_ptr<TShowCommand> Clone() const override { return std::make_unique<TDelayCommand>(*this); }
};

// Listed by the editor and skipped by the player; stored without its folder.
struct TShowCmdOpenFile : TShowCommand {
    std::string FileName;
    TShowCmdOpenFile() : TShowCommand(kCmdOpenFile) {}
    std::unique_ptr<TShowCommand> Clone() const override { return std::make_unique<TShowCmdOpenFile>(*this); }
};

constexpr size_t kExampleHeaderSize = 92;
struct TExampleHeader {
    uint32_t Version = 0;
    int32_t ReferenceWidth = 0;  // width of OptionPanel when recording began
    int32_t ReferenceHeight = 0; // height of BottomPanel when recording began
    bool operator==(const TExampleHeader&) const = default;
};

constexpr size_t kExampleImageInfoSize = 44;
constexpr size_t kImageNameMax = 30;
struct TExampleImageInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Checksum = 0;  // ImageChecksum of the source image at recording
    std::string ImageName; // at most 30 characters are stored
    bool operator==(const TExampleImageInfo&) const = default;
};

// Sum of the first 256 bytes of the pixel data (or of all of them when there are fewer).
uint32_t ImageChecksum(std::span<const uint8_t> pixelData);

// The folder part of a path with its trailing separator ("" when there is none), and the bare name.
std::string ExtractFileDir(const std::string& path);
std::string ExtractFileName(const std::string& path);

class TExampleList : public TMyList<TShowCommand> {
  public:
    std::vector<std::string> Languages;
    std::string FileName;           // last file loaded or saved successfully, in the system's code page
    std::filesystem::path FilePath; // the same file whole, for saving again
    TMemoryStream Snapshot;
    TExampleHeader Header;

    // Reads into a fresh example and takes its content only when the whole stream was read, so a failed
    // load leaves this example as it was. Failure reports its code through ReportError.
    bool LoadFromStream(TStream& s) override;
    bool SaveToStream(TStream& s) override;
    std::unique_ptr<TShowCommand> ReadItem(TStream& s) override;
    void WriteItem(TStream& s, const TShowCommand& item) override;

    virtual bool ReadShowHeader(TStream& s);
    virtual bool WriteShowHeader(TStream& s);
    virtual int GetVersion() const = 0;
    virtual std::string GetSignature() const = 0;
    virtual void ReportError(uint8_t code) = 0;

    // FileName is set to path first and emptied when the operation fails. A missing file fails
    // without a report. The old file survives a failed save.
    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path);
    // The same for a name the user chose, whatever the system's code page can hold.
    bool LoadFromPath(const std::filesystem::path& path);
    bool SaveToPath(const std::filesystem::path& path);
    // The file to save again: FilePath while it is the file FileName names.
    std::filesystem::path CurrentPath() const;

    // Commands, snapshot, header and languages; the image block and the file name stay.
    virtual void Clear();
    virtual void Assign(const TExampleList& source);

    int CurrentLanguage() const;
    void SetCurrentLanguage(int index);
    void AddLanguage(const std::string& name);
    void RenameLanguage(int index, const std::string& name);
    void DeleteLanguage(int index);

    void AddAction(const TMouseCommand& command);
    void AddDelay(int32_t ms) { InsertDelay(ms, Count()); }
    void InsertDelay(int32_t ms, int index);
    // Index of the new note command, or -1 when the current language is not valid.
    int InsertNote(int32_t time, const std::string& text, int index);
    // The note of the current language; (0, "") when there is none.
    void GetNote(const TShowCommand* command, int32_t& time, std::string& text) const;
    void SetNote(TShowCommand* command, int32_t time, const std::string& text);

  protected:
    virtual std::unique_ptr<TExampleList> NewEmpty() const = 0;
    // Exchanges everything a load fills in.
    virtual void SwapContent(TExampleList& other);

  private:
    bool WriteAll(TStream& s);
    bool ReadAll(TStream& s);
    TNoteItem* CurrentNote(const TShowCommand* command) const;
    int currentLanguage_ = 0;
};

// What ReportError last asked to show: the message number and its one "%s" argument.
struct TExampleError {
    uint8_t Code = 0;
    int Message = 0;
    std::string Argument;
};

// Message shown for a status: 25 write, 24 read, 22 signature, 23 version; 0 for none.
int ExampleErrorMessage(uint8_t code);

class TPluginExample : public TExampleList {
  public:
    TExampleImageInfo ImageInfo;
    // Called with the message number and the example's file name; the window layer shows the box.
    std::function<void(int message, const std::string& argument)> OnError;
    TExampleError LastError;

    bool ReadShowHeader(TStream& s) override;
    bool WriteShowHeader(TStream& s) override;
    int GetVersion() const override { return 3; }
    std::string GetSignature() const override { return "QZPSHOW"; }
    void ReportError(uint8_t code) override;

  protected:
    std::unique_ptr<TExampleList> NewEmpty() const override { return std::make_unique<TPluginExample>(); }
    void SwapContent(TExampleList& other) override;
};

// A stored coordinate scaled from the reference size to the current one, to the nearest integer with
// ties to even; unchanged when the reference size is not positive.
int32_t ScaleCoordinate(int32_t value, int32_t current, int32_t reference);
