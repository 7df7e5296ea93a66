#pragma once

#include "memo/text_buffer.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <string_view>

// The control's text is UTF-16 in both worlds: these only reinterpret, they never convert.
inline std::u16string_view View(QStringView s)
{
    return {reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())};
}

inline QString ToQString(std::u16string_view s)
{
    return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

// [from, to) of text, both ends clamped to it, as a QString: a copy of its units.
inline QString ToQString(const TextBuffer& text, qsizetype from, qsizetype to)
{
    from = std::clamp<qsizetype>(from, 0, text.Size());
    to = std::clamp<qsizetype>(to, from, text.Size());
    QString s(to - from, Qt::Uninitialized);
    text.Copy(from, to - from, reinterpret_cast<char16_t*>(s.data()));
    return s;
}
