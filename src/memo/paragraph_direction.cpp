#include "memo/paragraph_direction.h"

#include "memo/utf16.h"

#include <QChar>

#include <cassert>
#include <iterator>
#include <vector>

namespace {
// Paragraphs looked at before the memory of them starts anew.
constexpr size_t RememberedLimit = 1024;

// Line breaks and the marks that start or end an isolate.
bool ChangesBounds(char16_t c)
{
    return IsLineBreak(c) || (c >= 0x2066 && c <= 0x2069);
}
} // namespace

int64_t ParagraphDirections::FindStrong(int64_t from, int64_t to, bool* rightToLeft,
                                        bool* isolated) const
{
    int isolates = 0;
    *isolated = false;
    for (int64_t i = from; i < to; ++i) {
        char32_t c = text_.At(i);
        if (c < 0x80) {
            // The common case, without a table.
            if (isolates == 0 && ((c | 0x20) >= u'a' && (c | 0x20) <= u'z')) {
                *rightToLeft = false;
                return i;
            }
            continue;
        }
        const int64_t at = i;
        if (i + 1 < to && IsSurrogatePair(char16_t(c), text_.At(i + 1)))
            c = QChar::surrogateToUcs4(char16_t(c), text_.At(++i));
        switch (QChar::direction(c)) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++isolates;
            *isolated = true;
            break;
        case QChar::DirPDI:
            if (isolates > 0)
                --isolates;
            *isolated = true;
            break;
        case QChar::DirL:
            if (isolates == 0) {
                *rightToLeft = false;
                return at;
            }
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates == 0) {
                *rightToLeft = true;
                return at;
            }
            break;
        default:
            break;
        }
    }
    *rightToLeft = false;
    return -1;
}

bool ParagraphDirections::RightToLeft(int64_t pos) const
{
    auto it = paragraphs_.upper_bound(pos);
    if (it != paragraphs_.begin() && pos <= std::prev(it)->second.end)
        return std::prev(it)->second.rightToLeft;
    if (paragraphs_.size() >= RememberedLimit)
        paragraphs_.clear();
    int64_t start = pos;
    while (start > 0 && !IsLineBreak(text_.At(start - 1)))
        --start;
    int64_t end = pos;
    while (end < text_.Size() && !IsLineBreak(text_.At(end)))
        ++end;
    Paragraph p{end, -1, false, false};
    p.strong = FindStrong(start, end, &p.rightToLeft, &p.isolates);
    paragraphs_[start] = p;
    return p.rightToLeft;
}

void ParagraphDirections::Edited(int64_t pos, std::u16string_view removed, int64_t inserted)
{
    // Called after the edit: what was inserted is in the text.
    assert(pos >= 0 && inserted >= 0 && pos + inserted <= text_.Size());
    // A line break gained or lost, or one next to the edit (a LF that joins a CR), moves
    // paragraphs' bounds; an isolate's start or end changes what is isolated after it: all is
    // found anew.
    bool anew = pos > 0 && text_.At(pos - 1) == u'\r';
    for (char16_t c : removed)
        anew = anew || ChangesBounds(c);
    for (int64_t i = pos; i < pos + inserted && !anew; ++i)
        anew = ChangesBounds(text_.At(i));
    if (anew) {
        paragraphs_.clear();
        return;
    }
    const int64_t delta = inserted - int64_t(removed.size());
    // Paragraphs after the edit move with it. Their nodes are taken out and put back under their
    // new starts, so an append (the print's many) allocates nothing.
    auto after = paragraphs_.upper_bound(pos);
    if (delta != 0 && after != paragraphs_.end()) {
        std::vector<decltype(paragraphs_)::node_type> moved;
        while (after != paragraphs_.end())
            moved.push_back(paragraphs_.extract(after++));
        for (auto& node : moved) {
            node.key() += delta;
            Paragraph& p = node.mapped();
            p.end += delta;
            if (p.strong >= 0)
                p.strong += delta;
            paragraphs_.insert(std::move(node));
        }
    }
    // The paragraph that holds the edit; those before it are untouched.
    auto holder = paragraphs_.upper_bound(pos);
    if (holder == paragraphs_.begin() || pos > std::prev(holder)->second.end)
        return;
    --holder;
    Paragraph& p = holder->second;
    p.end += delta;
    // The edit decides anew only before the paragraph's first strong character.
    if (p.strong >= 0 && p.strong < pos)
        return;
    // When that character went, or isolates may hide what was typed, the paragraph is scanned
    // anew when asked for.
    if ((p.strong >= 0 && p.strong < pos + int64_t(removed.size())) || p.isolates) {
        paragraphs_.erase(holder);
        return;
    }
    bool rightToLeft = false, isolated = false;
    const int64_t strong = FindStrong(pos, pos + inserted, &rightToLeft, &isolated);
    if (strong >= 0) {
        p.strong = strong;
        p.rightToLeft = rightToLeft;
    } else if (p.strong >= 0) {
        p.strong += delta;
    }
}
