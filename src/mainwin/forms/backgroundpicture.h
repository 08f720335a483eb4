#pragma once
// The background picture of the main window: fills itself with the artwork, takes no input.

#include <QPixmap>
#include <QWidget>

namespace horavia {

class BackgroundPicture : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundPicture(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

} // namespace horavia
