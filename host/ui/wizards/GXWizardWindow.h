#pragma once
// GXWizardWindow: the window of a channel-list wizard and its pages. The
// pages are drawn in one Designer file as the pages of a stack; the window
// takes them out of it, and showing a page makes it the window's content, the
// content area taking the page's size while the top-left corner stays. Each
// page is sized to show its texts whole. The window is modal to the
// application while it is shown. Return presses the shown page's default
// button; the window's close button and Escape ask the close handler. The
// wizard controller owns it; it deletes every page when it goes.
//
// Main thread only.

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QMainWindow;
class QObject;
class QStackedWidget;
class QWidget;

class GXWizardWindow {
public:
    // Asked when the user closes the window another way than by its buttons;
    // answers whether the window may go (the wizard resets itself first).
    using CloseHandler = std::function<bool()>;

    GXWizardWindow(const QString& title, QStackedWidget* stack, std::initializer_list<QWidget*> pages);
    ~GXWizardWindow();
    GXWizardWindow(const GXWizardWindow&) = delete;
    GXWizardWindow& operator=(const GXWizardWindow&) = delete;

    QMainWindow* window() const { return m_window; }
    QWidget* currentPage() const;
    // Shows the page and gives the keyboard to its first text field, or else
    // to its default button.
    void switchToView(QWidget* page);
    // Centred on the screen, in front.
    void show();
    void hide();
    void setCloseHandler(CloseHandler handler) { m_closeHandler = std::move(handler); }

private:
    class Keys;
    bool userCloses();
    bool pressDefaultButton();
    static void focusFirstField(QWidget* page);

    QMainWindow* m_window;
    std::vector<QWidget*> m_pages;
    CloseHandler m_closeHandler;
    std::unique_ptr<QObject> m_keys;
};
