#pragma once
// GXDeviceBannerView: the banner over the frame list: the maker's logo, two
// slogan lines and a "more" link under the end of the second line that opens
// the maker's information page (the "SolvaneInfoURL" text) in the browser.
//
// Threading: main thread only.

#include <QUrl>
#include <QWidget>

#include <functional>

class QPushButton;

class GXDeviceBannerView : public QWidget {
    Q_OBJECT
public:
    static const QString kTagline;
    static const QString kDescription;

    explicit GXDeviceBannerView(QWidget* parent = nullptr);

    QPushButton* moreButton() const { return m_more; }
    // Opens the information page; only web addresses are handed to the desktop.
    void openMoreInfo();
    // What opens pages (tests record them); by default the desktop's opener.
    void setOpener(std::function<bool(const QUrl&)> opener) { m_opener = std::move(opener); }

    // Where the link sits for the banner's width.
    QRect moreFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* m_more = nullptr;
    std::function<bool(const QUrl&)> m_opener;
};
