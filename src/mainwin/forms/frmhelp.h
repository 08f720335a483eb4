#pragma once
// "Help & Tips": static hints in two columns, closed with OK.

#include <QDialog>

namespace horavia {

class FrmHelp : public QDialog {
    Q_OBJECT
public:
    explicit FrmHelp(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_centred = false;
};

} // namespace horavia
