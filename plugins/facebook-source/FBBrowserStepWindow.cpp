/*
 * Builds a small window with a message and two buttons, where Done runs the action the owner has
 * set. The action is looked up at the click, so it can be set or replaced after construction.
 */
#include "FBBrowserStepWindow.h"

#include "platform/Bundle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Without a bundle the key itself is shown.
QString text(const pw::Bundle* bundle, const char* key)
{
    return bundle ? bundle->localizedString(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

} // namespace

FBBrowserStepWindow::FBBrowserStepWindow(const pw::Bundle* bundle, const QString& messageKey)
    : QWidget(nullptr, Qt::Window)
{
    setWindowTitle(text(bundle, "SettingsTitle"));
    m_message = new QLabel(bundle ? bundle->localizedString(messageKey) : messageKey, this);
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(320);
    m_doneButton = new QPushButton(text(bundle, "Done"), this);
    m_doneButton->setDefault(true);
    m_cancelButton = new QPushButton(text(bundle, "Cancel"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_doneButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addLayout(buttons);

    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::hide);
    // Hiding comes first, so an action that shows this window again is not undone afterwards.
    connect(m_doneButton, &QPushButton::clicked, this, [this] {
        hide();
        if (m_done)
            m_done();
    });
}
