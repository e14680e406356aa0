#pragma once
// The client's own small windows for the steps the user takes in the web
// browser: signing in, and granting the application offline access. The
// window says what to do in the browser; "Done" tells the client the user
// has finished there (the client then asks the service what came of it),
// "Cancel" only closes the window.
//
// Owned by the wizard; main thread only.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace pw {
class Bundle;
}

class FBBrowserStepWindow : public QWidget {
    Q_OBJECT
public:
    FBBrowserStepWindow(const pw::Bundle* bundle, const QString& messageKey);

    void setDoneAction(std::function<void()> action) { m_done = std::move(action); }
    QPushButton* doneButton() const { return m_doneButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

private:
    std::function<void()> m_done;
    QLabel* m_message = nullptr;
    QPushButton* m_doneButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
