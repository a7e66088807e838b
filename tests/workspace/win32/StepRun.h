#pragma once
// Driving a window through a list of steps, for the window tests.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "WindowDriver.h"

// How RunSteps drives a window: the ticks it lets pass before the first step, whether it brings
// the window to the front then, and the ticks after which a step still waiting fails the test
// (0: no limit).
struct TStepRun {
    int settleTicks = 5;
    bool foreground = false;
    int maxTicks = 0;
};

// Runs the steps once the window is up, one per tick, each until it returns true; then closes the
// window unless a step already did. Fails the test when a step never finished.
template <class TWindow>
void RunSteps(TWindow& form, std::vector<std::function<bool()>> steps, TStepRun how = {}) {
    size_t next = 0;
    int ticks = 0;
    TScript script([&] {
        if (!form.Shown() || ++ticks < how.settleTicks) return false;
        if (how.foreground && ticks == how.settleTicks) SetForegroundWindow(form.Handle());
        if (next < steps.size() && (how.maxTicks == 0 || ticks < how.maxTicks)) {
            if (steps[next]()) ++next;
            return false;
        }
        using TResult = decltype(form.ModalResult());
        if (form.ModalResult() == TResult::None) form.Close(TResult::Cancel);
        return true;
    });
    form.ShowModal();
    EXPECT_EQ(next, steps.size()) << "not every step ran";
}
