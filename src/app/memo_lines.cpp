#include "app/memo_lines.h"

#include "core/failures.h"
#include "memo/memo_edit.h"

#include <iterator>

void MemoLines::Clear()
{
    memo_.Clear();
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
    const bool appended =
        ascii ? memo_.Append(QStringView(units, qsizetype(suffix.size())))
              : memo_.Append(QString::fromUtf8(suffix.data(), qsizetype(suffix.size())));
    if (!appended)
        throw EInvalidOperation();
}
