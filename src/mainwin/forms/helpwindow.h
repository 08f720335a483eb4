#pragma once
// "Help & Tips": static hints in two columns, closed with OK.

#include <QDialog>

namespace horavia {

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_centred = false;
};

} // namespace horavia
