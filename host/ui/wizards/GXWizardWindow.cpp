#include "ui/wizards/GXWizardWindow.h"

#include "gxaddon/GXWindowExtend.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStackedWidget>

GXWizardWindow::GXWizardWindow(const QString& title, QStackedWidget* stack, std::initializer_list<QWidget*> pages)
    : m_window(new QMainWindow(nullptr, Qt::Dialog)), m_pages(pages)
{
    m_window->setWindowTitle(title);
    m_window->setWindowModality(Qt::ApplicationModal);
    for (QWidget* page : m_pages) {
        stack->removeWidget(page);
        page->setParent(nullptr);
        page->resize(page->sizeHint());
    }
    if (!m_pages.empty())
        switchToView(m_pages.front());
}

GXWizardWindow::~GXWizardWindow()
{
    // Pages not shown have no parent.
    for (QWidget* page : m_pages) {
        if (page != m_window->centralWidget())
            delete page;
    }
    delete m_window;
}

QWidget* GXWizardWindow::currentPage() const
{
    return m_window->centralWidget();
}

void GXWizardWindow::switchToView(QWidget* page)
{
    if (m_window->centralWidget() != page)
        GXWindowExtend::replaceContentViewWithView(*m_window, page);
}

void GXWizardWindow::show()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void GXWizardWindow::hide()
{
    m_window->hide();
}
