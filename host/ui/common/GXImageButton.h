#pragma once
// GXImageButton: a button drawn from two of the application's pictures, one
// for rest and one while it is held down (the main window's round buttons and
// the preview pane's arrow).
//
// Threading: main thread only.

#include <QAbstractButton>
#include <QString>

class GXImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit GXImageButton(QWidget* parent = nullptr);

    // Picture names; an empty pressed name shows the rest picture while held.
    void setImages(const QString& image, const QString& pressedImage = {});
    const QString& imageName() const { return m_image; }
    const QString& pressedImageName() const { return m_pressedImage; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_image;
    QString m_pressedImage;
};
