#pragma once
// Typing into a control key by key, as a keyboard would. QTest::keyClicks spells only
// ASCII; other characters ("Łódź", "€") arrive as key events carrying their text, the way
// a national keyboard layout delivers them.

#include <QString>
#include <QWidget>
#include <QtTest>

namespace horavia::test {

inline void typeKeys(QWidget* control, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.unicode() < 0x80) {
            QTest::keyClick(control, ch.toLatin1());
            continue;
        }
        // A character beyond the BMP is one key carrying both halves of its pair.
        const qsizetype length = ch.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
}

} // namespace horavia::test
