#include "experiences/ExperienceFile.h"

bool SaveCorrectionExperience(const std::string& path, const TCorrection& correction,
                              const std::string& title, const std::string& comment, uint8_t& status) {
    TCorrectionList list;
    list.Title = title;
    list.Comment = comment;
    list.AddCopy(correction);
    bool ok = list.SaveToFile(path);
    status = list.Status;
    return ok;
}

bool LoadExperienceLut(const std::string& path, TExperienceLut& out, uint8_t& status) {
    TCorrectionList list;
    bool ok = list.LoadFromFile(path);
    status = list.Status;
    if (!ok) return false;
    out.Title = list.Title;
    out.Comment = list.Comment;
    out.Corrections = list.Count();
    out.Lut = list.Composed();
    return true;
}

const char* ExperienceStatusText(uint8_t status) {
    switch (status) {
    case kExpOk:
        return "no error";
    case kExpNotExperience:
        return "not an experience file";
    case kExpBadVersion:
        return "unsupported experience file version";
    case kExpReadError:
        return "experience file cannot be read";
    case kExpWriteError:
        return "experience file cannot be written";
    default:
        return "unknown error";
    }
}
