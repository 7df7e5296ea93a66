/*
 * Keeps the text in one vector as a head before gapStart_ and a tail from gapEnd_ on, with the
 * spare units between. Insert reserves room, moves the gap to the position and fills it from the
 * front; Erase moves it likewise and widens it over the removed units. Reads leave the gap where
 * it is and skip it.
 */
#include "memo/text_buffer.h"

#include <algorithm>
#include <cstring>

void TextBuffer::Assign(std::u16string_view text)
{
    std::vector<char16_t> fresh(text.size() + text.size() / 8 + 64);
    // Filled before data_ is replaced, so text may view this same buffer.
    std::copy(text.begin(), text.end(), fresh.begin());
    data_ = std::move(fresh);
    gapStart_ = int64_t(text.size());
    gapEnd_ = int64_t(data_.size());
}

void TextBuffer::MoveGap(int64_t pos)
{
    char16_t* base = data_.data();
    if (pos < gapStart_) {
        const int64_t n = gapStart_ - pos;
        // memmove, as source and target overlap when n exceeds the gap's length.
        std::memmove(base + gapEnd_ - n, base + pos, size_t(n) * sizeof(char16_t));
        gapStart_ -= n;
        gapEnd_ -= n;
    } else if (pos > gapStart_) {
        const int64_t n = pos - gapStart_;
        std::memmove(base + gapStart_, base + gapEnd_, size_t(n) * sizeof(char16_t));
        gapStart_ += n;
        gapEnd_ += n;
    }
}

// Makes the gap at least extra long; grows geometrically so that appends stay amortised O(1).
void TextBuffer::Reserve(int64_t extra)
{
    if (GapLength() >= extra)
        return;
    const int64_t size = Size();
    // With 100 units in a full buffer and one more wanted, this gives 200, and the grown vector
    // 212.
    const int64_t capacity = std::max<int64_t>({size + extra, 2 * int64_t(data_.size()), 64});
    std::vector<char16_t> grown(size_t(capacity + size / 8));
    const int64_t tail = int64_t(data_.size()) - gapEnd_;
    std::copy_n(data_.begin(), gapStart_, grown.begin());
    std::copy_n(data_.begin() + gapEnd_, tail, grown.end() - tail);
    gapEnd_ = int64_t(grown.size()) - tail;
    data_ = std::move(grown);
}

void TextBuffer::Insert(int64_t pos, std::u16string_view text)
{
    CheckRange(pos, 0);
    if (text.empty())
        return;
    // text must not view this buffer: Reserve may free the old storage and MoveGap may shift it.
    Reserve(int64_t(text.size()));
    MoveGap(pos);
    std::copy(text.begin(), text.end(), data_.begin() + gapStart_);
    gapStart_ += int64_t(text.size());
}

void TextBuffer::Erase(int64_t pos, int64_t count)
{
    CheckRange(pos, std::max<int64_t>(count, 0));
    if (count <= 0)
        return;
    MoveGap(pos);
    gapEnd_ += count;
}

void TextBuffer::Copy(int64_t pos, int64_t count, char16_t* out) const
{
    CheckRange(pos, count);
    const int64_t end = pos + count;
    if (pos < gapStart_) {
        const int64_t head = std::min(end, gapStart_) - pos;
        std::copy_n(data_.begin() + pos, head, out);
        out += head;
        pos += head;
    }
    // Here pos is at or past the gap, unless the head was the whole range and pos equals end.
    if (pos < end)
        std::copy_n(data_.begin() + pos + GapLength(), end - pos, out);
}

std::u16string TextBuffer::Substring(int64_t pos, int64_t count) const
{
    CheckRange(pos, count);
    std::u16string s(size_t(count), u'\0');
    Copy(pos, count, s.data());
    return s;
}

std::u16string_view TextBuffer::View(int64_t pos, int64_t count, std::u16string& scratch) const
{
    CheckRange(pos, count);
    // A view into the buffer holds only until the next edit.
    if (pos + count <= gapStart_)
        return {data_.data() + pos, size_t(count)};
    if (pos >= gapStart_)
        return {data_.data() + pos + GapLength(), size_t(count)};
    scratch.resize(size_t(count));
    Copy(pos, count, scratch.data());
    return scratch;
}
