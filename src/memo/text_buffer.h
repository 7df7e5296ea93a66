#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A gap buffer of UTF-16 code units: appends at the end cost amortised constant time, and an edit
// elsewhere costs the distance the gap moves from the previous edit.
class TextBuffer
{
  public:
    int64_t Size() const { return int64_t(data_.size()) - (gapEnd_ - gapStart_); }
    char16_t At(int64_t i) const
    {
        assert(i >= 0 && i < Size());
        return data_[size_t(i < gapStart_ ? i : i + GapLength())];
    }

    void Assign(std::u16string_view text);
    void Insert(int64_t pos, std::u16string_view text);
    void Erase(int64_t pos, int64_t count);

    // Copies [pos, pos + count) to out.
    void Copy(int64_t pos, int64_t count, char16_t* out) const;
    std::u16string Substring(int64_t pos, int64_t count) const;
    // [pos, pos + count) as one view: into the buffer when the gap is not inside the range,
    // otherwise into scratch.
    std::u16string_view View(int64_t pos, int64_t count, std::u16string& scratch) const;

  private:
    // Checks that [pos, pos + count) lies inside the text.
    void CheckRange([[maybe_unused]] int64_t pos, [[maybe_unused]] int64_t count) const
    {
        assert(pos >= 0 && count >= 0 && pos + count <= Size());
    }
    int64_t GapLength() const { return gapEnd_ - gapStart_; }
    void MoveGap(int64_t pos);
    void Reserve(int64_t extra);

    std::vector<char16_t> data_;
    int64_t gapStart_ = 0;
    int64_t gapEnd_ = 0;
};
