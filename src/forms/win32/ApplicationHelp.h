#pragma once
// The application's help, set by the main window while it has a help file: the dialogs' Help
// buttons open their help context through it, and stay disabled while it is empty.

#include <functional>

using THelpSink = std::function<void(int context)>;

inline THelpSink& ApplicationHelp() {
    static THelpSink sink;
    return sink;
}
