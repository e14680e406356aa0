#pragma once
// The panel behind a link to a service's home page (facebook-source,
// flickr-source): a light blue fill, its children, and a white frame inset by
// five points. Its link button opens the page in the web browser.
//
// Main thread only.

#include <QUrl>
#include <QWidget>

class QAbstractButton;

class PTLinkPanel : public QWidget {
    Q_OBJECT
public:
    explicit PTLinkPanel(QWidget* parent = nullptr);

    static QColor fillColor(); // (232, 238, 250)
    static constexpr int kFrameInset = 5;

    // The button opens `url` when clicked.
    void setLink(QAbstractButton* button, const QUrl& url);
    QUrl link() const { return m_url; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl m_url;
};
