#pragma once
// GXMessageBoxAlertPresenter: shows alerts as Qt message boxes, the application's
// presenter. Every box shows the application's icon (none when it has none), never
// a severity sign: the one helper serves good news and errors alike. Without a
// widget application (command-line tools, headless tests) it logs the alert and
// answers with the default button.
//
// Threading: runs the box on the application's main thread; a call from another
// thread waits there for the answer.

#include "gxaddon/GXAlertPresenter.h"

class QAbstractButton;
class QMessageBox;

class GXMessageBoxAlertPresenter : public GXAlertPresenter {
public:
    GXAlertButton present(const GXAlert& alert) override;

    // Fills a message box with the alert's texts and buttons (exposed for tests).
    // Returns the box's buttons for default, alternate and other, nullptr when absent.
    struct Buttons {
        QAbstractButton* defaultButton = nullptr;
        QAbstractButton* alternateButton = nullptr;
        QAbstractButton* otherButton = nullptr;
    };
    static Buttons configure(QMessageBox& box, const GXAlert& alert);
    static GXAlertButton answerOf(const QMessageBox& box, const Buttons& buttons);
};
