#pragma once
// GXCPButton: a button of the viewer's control panels, drawn from two of the
// application's pictures (rest and held), lit by a soft gradient while the
// pointer is over it. After a press it posts "CPButtonMouseActivity" (the
// button as object) on the notification centre it is given.
//
// Threading: main thread only.

#include "gxaddon/GXButton.h"

namespace pw {
class NotificationCenter;
}

class GXCPButton : public GXButton {
    Q_OBJECT
public:
    static constexpr const char* kCPButtonMouseActivity = "CPButtonMouseActivity";

    explicit GXCPButton(QWidget* parent = nullptr);

    void setImages(const QString& image, const QString& alternateImage);
    const QString& imageName() const { return m_image; }
    const QString& alternateImageName() const { return m_alternateImage; }
    void setNotificationCenter(pw::NotificationCenter* center) { m_center = center; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_image;
    QString m_alternateImage;
    pw::NotificationCenter* m_center = nullptr;
};
