#pragma once
// The clipboard as the strip and the organizer use it: one private format's bytes in, the same out.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

// The clipboard's bytes of a format; none when it holds no such data or cannot be opened.
std::optional<std::vector<uint8_t>> ClipboardBytes(HWND owner, UINT format);
// Puts the bytes on the clipboard under the format, replacing only that format's data: what other
// formats hold stays.
bool PutOnClipboard(HWND owner, UINT format, const std::vector<uint8_t>& bytes);
