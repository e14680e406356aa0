/*
 * Takes pages out of a stack and shows them one at a time as the central widget of a single main
 * window. The constructor sizes the pages and shows the first; switchToView() then swaps the
 * content, resizes the window if it is on screen and places the keyboard focus. An event filter on
 * the window turns Return, Escape and close events into calls to pressDefaultButton() and
 * userCloses(), whose answers decide whether the event goes on to the window.
 */
#include "ui/wizards/GXWizardWindow.h"

#include "gxaddon/GXWindowExtend.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>

#include <algorithm>

namespace {

// Narrower pages wrap their questions into a column of few words.
constexpr int kMinimumPageWidth = 420;

// A page whose hint is 300 wide is made 420 wide, and its height is then raised to what the layout
// needs at 420, if that is more than the hint.
QSize fittingSize(QWidget* page)
{
    QSize size = page->sizeHint().expandedTo(page->minimumSizeHint());
    size.setWidth(std::max(size.width(), kMinimumPageWidth));
    // Wrapped labels need more height at the width the page gets.
    if (QLayout* layout = page->layout(); layout && layout->hasHeightForWidth())
        size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
    return size;
}

QPushButton* defaultButtonOf(QWidget* page)
{
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->isDefault())
            return button;
    }
    return nullptr;
}

} // namespace

// The window's keys and close events. A key reaches the window only when the
// widget with the keyboard left it unused, as a dialog's keys do.
class GXWizardWindow::Keys : public QObject {
public:
    explicit Keys(GXWizardWindow& owner) : m_owner(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_owner.m_window)
            return false;
        if (event->type() == QEvent::Close) {
            if (!m_owner.userCloses())
                event->ignore();
            // A refused close is swallowed here, because the window's own close handling would
            // accept it again. An accepted one goes on, and Qt hides the window.
            return !event->isAccepted();
        }
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Enter on the number pad carries the keypad modifier, which must not count as a held
            // key.
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
                return m_owner.pressDefaultButton();
            if (plain && key->key() == Qt::Key_Escape) {
                // The answer is dropped, so on Escape a close handler has to hide the window
                // itself if it is to go.
                m_owner.userCloses();
                return true;
            }
        }
        return false;
    }

private:
    GXWizardWindow& m_owner;
};

GXWizardWindow::GXWizardWindow(const QString& title, QStackedWidget* stack, std::initializer_list<QWidget*> pages)
    : m_window(new QMainWindow(nullptr, Qt::Dialog)), m_pages(pages), m_keys(std::make_unique<Keys>(*this))
{
    m_window->setWindowTitle(title);
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->installEventFilter(m_keys.get());
    for (QWidget* page : m_pages) {
        stack->removeWidget(page);
        // Removing a page from a stack leaves the stack as its parent. Without a parent the page
        // belongs to this object, and the destructor deletes it.
        page->setParent(nullptr);
        page->resize(fittingSize(page));
    }
    if (!m_pages.empty())
        switchToView(m_pages.front());
}

GXWizardWindow::~GXWizardWindow()
{
    // Deleting the window can still send it events, which must not reach an owner that is being
    // torn down.
    m_window->removeEventFilter(m_keys.get());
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
    QWidget* old = m_window->centralWidget();
    if (old == page) {
        focusFirstField(page);
        return;
    }
    // On screen the frame around the content is measured on the page shown
    // now: around a fresh placeholder, not laid out yet, it comes out wrong.
    const QSize wanted = page ? page->size() : QSize();
    // The space the window takes beyond its content: a window of 600 by 500 around a page of 600
    // by 480 gives 0 by 20, so a page of 420 by 300 makes the window 420 by 320.
    const QSize around = old ? m_window->size() - old->size() : QSize();
    const bool onScreen = old && m_window->isVisible();
    GXWindowExtend::replaceContentViewWithView(*m_window, page);
    if (!page)
        return;
    if (onScreen)
        m_window->resize(wanted + around);
    focusFirstField(page);
}

void GXWizardWindow::focusFirstField(QWidget* page)
{
    QWidget* keyboard = nullptr;
    // Disabled and read-only fields are passed over; with no usable field and no default button
    // the focus stays where it is.
    for (QLineEdit* field : page->findChildren<QLineEdit*>()) {
        if (field->isEnabled() && !field->isReadOnly()) {
            keyboard = field;
            break;
        }
    }
    if (!keyboard)
        keyboard = defaultButtonOf(page);
    if (keyboard)
        keyboard->setFocus(Qt::OtherFocusReason);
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

bool GXWizardWindow::userCloses()
{
    // A window already hidden may close without the handler being asked again.
    if (!m_window->isVisible())
        return true;
    if (m_closeHandler)
        return m_closeHandler();
    hide();
    return true;
}

bool GXWizardWindow::pressDefaultButton()
{
    QWidget* page = currentPage();
    QPushButton* button = page ? defaultButtonOf(page) : nullptr;
    // Answering false lets the key go on as if it had not been handled.
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
}
