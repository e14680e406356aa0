#pragma once
// Driving a settings window as a user does, for the tests of the plug-ins'
// wizards: clicks on buttons and on the check column of a list, typing, the
// alerts shown, and a picture of the window to look at.

#include "doubles/GXScriptedAlertPresenter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace wizardtest {

// Pending layout work is done first, as the event loop does before a user's
// click. Radio buttons and check boxes are clicked on their indicator (a wide
// one takes no click at its middle, beyond its text).
inline void click(QAbstractButton* button)
{
    QCoreApplication::processEvents();
    const bool indicator = qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, indicator ? QPoint(6, button->height() / 2) : QPoint());
}

// Typing, as a paste (the test keyboard knows no "é"); the field reports the
// edit as it does for keys.
inline void type(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    field->del();
    field->insert(text);
    emit field->textEdited(field->text());
}

// A click into a row's cell of the check column.
inline void clickCheckBox(QTableView* table, int row, int column = 0)
{
    QCoreApplication::processEvents();
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

// The alerts shown so far, as "title / message".
inline QStringList alertsShown(const GXScriptedAlertPresenter& alerts)
{
    QStringList out;
    for (const GXAlert& alert : alerts.shown())
        out << alert.title + " / " + alert.message;
    return out;
}

#ifdef PW_TEST_ARTEFACT_DIR
// A picture of the window as the user sees it, "<name>.png" among the test
// artefacts, for looking at a change.
inline void saveArtefact(QWidget* window, const QString& name)
{
    const QString folder = QStringLiteral(PW_TEST_ARTEFACT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}
#endif

} // namespace wizardtest
