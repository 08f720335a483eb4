#pragma once
// Driving an entry form through its widgets, found by control name.

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <filesystem>

#include "records/recordfile.h"
#include "scriptedmodal.h"
#include "typekeys.h"

namespace horavia::test {

template <typename T = QWidget>
T* ctl(QWidget* form, const char* name)
{
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Chooses an item by the name shown, as a click in the list would.
inline void choose(QWidget* form, const char* combo, const char* name)
{
    auto* c = ctl<QComboBox>(form, combo);
    const int i = c->findText(QString::fromUtf8(name));
    QVERIFY2(i >= 0, name);
    c->setCurrentIndex(i);
}

// Replaces a box's text by typing.
inline void type(QWidget* form, const char* box, const char* text)
{
    auto* b = ctl<QLineEdit>(form, box);
    b->setFocus();
    b->selectAll();
    typeKeys(b, QString::fromUtf8(text));
}

inline void click(QWidget* form, const char* button)
{
    QTest::mouseClick(ctl<QPushButton>(form, button), Qt::LeftButton);
    QCoreApplication::processEvents();
}

inline QString text(QWidget* form, const char* box)
{
    return ctl<QLineEdit>(form, box)->text();
}

// "Post" with nothing in the batch: told so, and no entry file comes to be.
inline void expectNothingPosted(QWidget* form, const ScriptedModal& modal, const std::filesystem::path& entryFile)
{
    click(form, "CmdSave");
    QCOMPARE(modal.lastMessage().text, std::string("Nothing to save !"));
    QVERIFY(!std::filesystem::exists(entryFile));
}

inline void addNames(const char* file, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        appendRecord(file, NameRecord{n, 0});
}

} // namespace horavia::test
