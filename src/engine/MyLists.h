#pragma once
// The list of owned items on which the program's item lists rest, with its stream hooks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/SpaceColor.h"
#include "engine/Stream.h"

template <class T> class TMyList {
  public:
    // Status of the last load or save; 0 = no error, subclasses set their own codes.
    uint8_t Status = 0;

    TMyList() = default;
    TMyList(const TMyList&) = delete;
    TMyList& operator=(const TMyList&) = delete;
    virtual ~TMyList() { Clear(); }

    virtual bool ReadHeader(TStream&) { return true; }
    virtual bool WriteHeader(TStream&) { return true; }

    // Clears, reads the header, a u32 count and that many items. Any failure leaves the list empty.
    virtual bool LoadFromStream(TStream& s) {
        Clear();
        try {
            if (!ReadHeader(s)) {
                Clear();
                return false;
            }
            uint32_t count = s.ReadU32();
            for (uint32_t i = 0; i < count; ++i)
                items_.push_back(ReadItem(s));
            return true;
        } catch (const std::exception&) {
            Clear();
            return false;
        }
    }

    virtual bool SaveToStream(TStream& s) {
        try {
            if (!WriteHeader(s)) return false;
            s.WriteU32(static_cast<uint32_t>(items_.size()));
            for (const auto& item : items_)
                WriteItem(s, *item);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    virtual std::unique_ptr<T> ReadItem(TStream& s) = 0;
    virtual void WriteItem(TStream& s, const T& item) = 0;

    bool LoadFromFile(const std::string& path) {
        try {
            TFileStream in(path, TFileStream::Mode::Read);
            return LoadFromStream(in);
        } catch (const std::exception&) {
            // A file that cannot be opened fails like a damaged one: the list is left empty.
            Clear();
            return false;
        }
    }
    // Written beside the old file, which is replaced only on success.
    bool SaveToFile(const std::string& path) {
        return SaveFileSafely(path, [this](TStream& s) { return SaveToStream(s); });
    }

    int Count() const { return static_cast<int>(items_.size()); }
    T* Items(int i) const { return i >= 0 && i < Count() ? items_[i].get() : nullptr; }
    T* operator[](int i) const { return Items(i); }
    int IndexOf(const T* item) const {
        for (int i = 0; i < Count(); ++i)
            if (items_[i].get() == item) return i;
        return -1;
    }
    int Add(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return Count() - 1;
    }
    void Insert(int index, std::unique_ptr<T> item) {
        if (index < 0) index = 0;
        if (index > Count()) index = Count();
        items_.insert(items_.begin() + index, std::move(item));
    }
    // Takes an item out of the list without freeing it.
    std::unique_ptr<T> Extract(int index) {
        if (index < 0 || index >= Count()) return nullptr;
        std::unique_ptr<T> item = std::move(items_[index]);
        items_.erase(items_.begin() + index);
        return item;
    }
    void Move(int from, int to) {
        auto item = Extract(from);
        if (item) Insert(to, std::move(item));
    }
    void Delete(int index) {
        if (index < 0 || index >= Count()) return;
        items_.erase(items_.begin() + index);
    }
    void Remove(const T* item) { Delete(IndexOf(item)); }
    void TrimTo(int n) {
        while (Count() > n && Count() > 0)
            Delete(Count() - 1);
    }
    void Clear() {
        while (!items_.empty())
            items_.pop_back();
    }

    static std::string ReadString(TStream& s) {
        uint32_t n = s.ReadU32();
        s.Require(n);
        std::string out(n, '\0');
        s.ReadExact(out.data(), n);
        return out;
    }
    static void WriteString(TStream& s, const std::string& text) {
        s.WriteU32(static_cast<uint32_t>(text.size()));
        s.Write(text.data(), text.size());
    }

  protected:
    std::vector<std::unique_ptr<T>> items_;
};

// u32 count, then count records of 12 bytes. A record cut short fails the load with an empty list.
class TSpaceColorList : public TMyList<TSpaceColor> {
  public:
    std::unique_ptr<TSpaceColor> ReadItem(TStream& s) override {
        auto c = std::make_unique<TSpaceColor>();
        ReadSpaceColor(s, *c);
        return c;
    }
    void WriteItem(TStream& s, const TSpaceColor& c) override { WriteSpaceColor(s, c); }
};
