#pragma once

#include <QPushButton>

namespace tomelet {

// A push button whose caption wraps onto more lines when it is wider than the button, as the
// narrow buttons of the reader's dialogs need ("Summary Information" on two lines).
class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrappingButton(const QString& text, QWidget* parent = nullptr) : QPushButton(text, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tomelet
