#pragma once
// The integer box with up and down arrows (TIntEdit): a borderless panel of its own window class
// holding an edit box and two speed buttons, doing what TIntEditModel decides.

#include <windows.h>

#include <functional>
#include <string>

#include "collections/IntEditModel.h"
#include "forms/win32/Handles.h"

inline constexpr const char* kIntEditClass = "TIntEdit";
inline constexpr const char* kIntEditBoxName = "Edit";
inline constexpr const char* kIntEditUpName = "sbtUp";
inline constexpr const char* kIntEditDownName = "sbtDown";

class TIntEdit {
  public:
    TIntEdit() = default;
    ~TIntEdit();
    TIntEdit(const TIntEdit&) = delete;
    TIntEdit& operator=(const TIntEdit&) = delete;

    // The control's height follows its edit box; false when it cannot be had.
    bool Create(HWND parent, const std::string& name, int x, int y, int width, HFONT font);
    HWND Handle() const { return hwnd_.Get(); }
    HWND EditBox() const { return edit_; }
    HWND UpButton() const { return up_; }
    HWND DownButton() const { return down_; }

    int32_t Value() const { return model_.Value(); }
    void SetValue(int32_t v) { Apply(model_.SetValue(v)); }
    void SetMin(int32_t v) { model_.SetMin(v); }
    void SetMax(int32_t v) { model_.SetMax(v); }
    void SetIncrement(int32_t v) { model_.SetIncrement(v); }
    void SetArrowWidth(int32_t v);
    void SetFlatArrow(bool v);
    void SetEnabled(bool v);
    const TIntEditModel& Model() const { return model_; }
    int Beeps() const { return beeps_; }

    std::function<void()> OnValueChanged;

  private:
    LRESULT Message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void Apply(const TIntEditActions& a);
    void Layout();
    void DrawArrow(const DRAWITEMSTRUCT& item);

    TIntEditModel model_;
    TWindowHandle hwnd_;
    HWND edit_ = nullptr, up_ = nullptr, down_ = nullptr;
    TIntEditLayout layout_;
    int editHeight_ = 21;
    bool writing_ = false;
    int beeps_ = 0;
};
