#include "app/memo_lines.h"

#include "core/failures.h"
#include "memo/memo_edit.h"

#include <iterator>

static QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void MemoLines::Clear()
{
    memo_.Clear();
}

std::string MemoLines::Text() const
{
    return memo_.Text().toStdString();
}

void MemoLines::SetText(std::string_view text)
{
    if (!memo_.SetText(FromUtf8(text)))
        throw EInvalidOperation();
}

void MemoLines::Append(std::string_view suffix)
{
    // The printer's pieces are short and mostly ASCII: widened on the stack, with no allocation.
    char16_t units[64];
    bool ascii = suffix.size() <= std::size(units);
    for (std::size_t i = 0; ascii && i < suffix.size(); ++i) {
        ascii = static_cast<unsigned char>(suffix[i]) < 0x80;
        units[i] = char16_t(static_cast<unsigned char>(suffix[i]));
    }
    const bool appended = ascii ? memo_.Append(QStringView(units, qsizetype(suffix.size())))
                                : memo_.Append(FromUtf8(suffix));
    if (!appended)
        throw EInvalidOperation();
}
