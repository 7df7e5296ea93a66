#include "app/memo_lines.h"

#include "core/failures.h"
#include "memo/memo_edit.h"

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
    if (!memo_.Append(FromUtf8(suffix)))
        throw EInvalidOperation();
}
