#pragma once

#include <QString>
#include <QStringView>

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
