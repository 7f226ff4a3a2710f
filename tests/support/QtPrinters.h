#pragma once

#include <QDebug>
#include <QString>
#include <QVariant>

#include <ostream>

// Texts in failure messages as text, quoted.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Values (and, through them, lists and records) as Qt's debug stream writes them.
inline void PrintTo(const QVariant& value, std::ostream* out)
{
    QString shown;
    QDebug(&shown).nospace() << value;
    *out << shown.toStdString();
}
