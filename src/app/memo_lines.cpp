#include "app/memo_lines.h"

#include "core/failures.h"
#include "memo/memo_edit.h"

#include <QStringDecoder>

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
    // The printer's pieces are short: they are converted on the stack, with no allocation.
    QChar units[64];
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    const bool fits =
        fromUtf8.requiredSpace(qsizetype(suffix.size())) <= qsizetype(std::size(units));
    const bool appended =
        fits ? memo_.Append(QStringView(units, fromUtf8.appendToBuffer(units, suffix)))
             : memo_.Append(FromUtf8(suffix));
    if (!appended)
        throw EInvalidOperation();
}
