#include "gxaddon/GXMessageBoxAlertPresenter.h"

#include "gxaddon/GXLog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

GXMessageBoxAlertPresenter::Buttons GXMessageBoxAlertPresenter::configure(QMessageBox& box, const GXAlert& alert)
{
    // Plain text: localized and outside texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    // Every alert has the one plain look, good news and trouble alike: the
    // application's icon when it has one, no severity sign (a warning triangle on
    // "Sync completed." misleads).
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull())
        box.setIconPixmap(appIcon.pixmap(64, 64));
    else
        box.setIcon(QMessageBox::NoIcon);
    box.setText(alert.title);
    if (!alert.message.isEmpty()) {
        box.setInformativeText(alert.message);
        // The informative label guesses the format on its own; pin it to plain text.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
        } else {
            box.setInformativeText(QString());
            box.setText(alert.title + QStringLiteral("\n\n") + alert.message);
        }
    }

    Buttons b;
    if (alert.defaultButton)
        b.defaultButton = box.addButton(*alert.defaultButton, QMessageBox::AcceptRole);
    else
        b.defaultButton = box.addButton(QMessageBox::Ok);
    if (alert.alternateButton)
        b.alternateButton = box.addButton(*alert.alternateButton, QMessageBox::RejectRole);
    if (alert.otherButton)
        b.otherButton = box.addButton(*alert.otherButton, QMessageBox::DestructiveRole);
    if (auto* push = qobject_cast<QPushButton*>(b.defaultButton))
        box.setDefaultButton(push);
    box.setEscapeButton(b.alternateButton ? b.alternateButton : b.defaultButton);
    return b;
}

GXAlertButton GXMessageBoxAlertPresenter::answerOf(const QMessageBox& box, const Buttons& buttons)
{
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == buttons.otherButton)
        return GXAlertButton::Other;
    if (clicked && clicked == buttons.alternateButton)
        return GXAlertButton::Alternate;
    return GXAlertButton::Default;
}

GXAlertButton GXMessageBoxAlertPresenter::present(const GXAlert& alert)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        GXLOG("alert without a window system: %@ / %@", alert.title, alert.message);
        return GXAlertButton::Default;
    }
    auto run = [&alert] {
        QMessageBox box;
        const Buttons buttons = configure(box, alert);
        box.exec();
        return answerOf(box, buttons);
    };
    if (QThread::currentThread() == app->thread())
        return run();
    GXAlertButton answer = GXAlertButton::Default;
    QMetaObject::invokeMethod(app, [&] { answer = run(); }, Qt::BlockingQueuedConnection);
    return answer;
}
