#pragma once
// Experience files for the command line: store a solved correction, read one back as a single table block.

#include <cstdint>
#include <string>

#include "engine/CorrectionData.h"
#include "experiences/CorrectionList.h"

// Writes an experience of one correction with the given title and comment. The file is replaced only
// when the write succeeded. status: kExpOk or kExpWriteError.
bool SaveCorrectionExperience(const std::string& path, const TCorrection& correction,
                              const std::string& title, const std::string& comment, uint8_t& status);

struct TExperienceLut {
    std::string Title;
    std::string Comment;
    int Corrections = 0; // number of stored corrections
    TLutBlock Lut;       // all of them composed in history order
};

// Reads an experience file and composes its corrections into one block. status: one of kExp*.
bool LoadExperienceLut(const std::string& path, TExperienceLut& out, uint8_t& status);

// Fixed English text for a status, for programs without a language file.
const char* ExperienceStatusText(uint8_t status);
