#pragma once
// GXWizardWindow: the window of a channel-list wizard and its pages. The
// pages are drawn in one Designer file as the pages of a stack; the window
// takes them out of it, and showing a page makes it the window's content, the
// content area taking the page's size while the top-left corner stays. The
// window is modal to the application while it is shown. The wizard
// controller owns it; it deletes every page when it goes.
//
// Main thread only.

#include <QString>

#include <initializer_list>
#include <vector>

class QMainWindow;
class QStackedWidget;
class QWidget;

class GXWizardWindow {
public:
    GXWizardWindow(const QString& title, QStackedWidget* stack, std::initializer_list<QWidget*> pages);
    ~GXWizardWindow();
    GXWizardWindow(const GXWizardWindow&) = delete;
    GXWizardWindow& operator=(const GXWizardWindow&) = delete;

    QMainWindow* window() const { return m_window; }
    QWidget* currentPage() const;
    void switchToView(QWidget* page);
    // Centred on the screen, in front.
    void show();
    void hide();

private:
    QMainWindow* m_window;
    std::vector<QWidget*> m_pages;
};
