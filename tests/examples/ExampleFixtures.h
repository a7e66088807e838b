#pragma once
// Small examples built in memory, as the recorder leaves them: mouse commands, delays and notes.

#include <string>
#include <vector>

#include "examples/ExampleList.h"

inline TMouseCommand RecordedMouse(uint8_t action, uint8_t anchor, int32_t x, int32_t y) {
    TMouseCommand m;
    m.Action = action;
    m.Anchor = anchor;
    m.X = x;
    m.Y = y;
    m.ScaleX = 1;
    return m;
}

// A recorded click on Start, a pause, a note in every language ("<language>: hello", 1500 ms in
// the first, 0 ms in the others), a glide onto the source image and a second pause.
inline void FillRecorded(TExampleList& ex, const std::vector<std::string>& languages) {
    ex.Clear();
    ex.Header.Version = 3;
    ex.Header.ReferenceWidth = 200;
    ex.Header.ReferenceHeight = 120;
    for (const std::string& l : languages)
        ex.AddLanguage(l);
    ex.AddAction(RecordedMouse(kActMouseMove, snStartButton, 10, 8));
    ex.AddAction(RecordedMouse(kActLButtonClick, snStartButton, 10, 8));
    ex.AddDelay(1000);
    if (!languages.empty()) {
        ex.SetCurrentLanguage(0);
        const int n = ex.InsertNote(1500, languages[0] + ": hello", ex.Count());
        for (size_t i = 1; i < languages.size(); ++i) {
            ex.SetCurrentLanguage(static_cast<int>(i));
            ex.SetNote(ex[n], 0, languages[i] + ": hello");
        }
        ex.SetCurrentLanguage(0);
    }
    ex.AddAction(RecordedMouse(kActMouseMove, snImage1, 40, 30));
    ex.AddDelay(250);
}
