#pragma once
// Helpers shared by the collection tests: a stream that fails after a number of bytes and a
// scratch folder that is removed afterwards.

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "engine/Stream.h"

class TFailingStream : public TMemoryStream {
  public:
    explicit TFailingStream(size_t capacity) : capacity_(capacity) {}
    void Write(const void* buf, size_t n) override {
        if (Position() + n > capacity_) throw EStreamError("disk full");
        TMemoryStream::Write(buf, n);
    }

  private:
    size_t capacity_;
};

std::vector<uint8_t> inline FileBytes(const std::string& path) {
    return ReadWholeFile(path);
}
void inline WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    TFileStream out(path, TFileStream::Mode::Create);
    out.Write(bytes.data(), bytes.size());
    out.Close();
}
