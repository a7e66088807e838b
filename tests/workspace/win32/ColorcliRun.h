#pragma once
// colorcli.exe beside the window tests: images handed over as binary PPM, the program run and
// waited for, its result read back, to compare the window's pixels with the command line's.
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Image.h"

// An image of the workspace (blue, green, red; padded rows) as red, green, blue without padding.
inline std::vector<uint8_t> RgbOf(const TBgrImage& img) {
    std::vector<uint8_t> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p =
                img.pixels.data() + static_cast<size_t>(y) * img.stride + static_cast<size_t>(x) * 3;
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
    return out;
}

// The image as a binary PPM file for colorcli.
inline bool WritePpm(const std::string& path, const TBgrImage& img) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << img.width << " " << img.height << "\n255\n";
    const std::vector<uint8_t> rgb = RgbOf(img);
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(out);
}

// The pixels of a binary PPM written by colorcli, red, green, blue; empty when it is not one.
inline std::vector<uint8_t> PpmPixels(const std::string& path, int w, int h) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int fw = 0, fh = 0, max = 0;
    in >> magic >> fw >> fh >> max;
    in.get();
    if (magic != "P6" || fw != w || fh != h || max != 255) return {};
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
    return in ? px : std::vector<uint8_t>{};
}

// Runs a program with a command line and waits for it to end; its exit code, or -1.
inline int RunProgram(const std::string& commandLine) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &si, &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}
