#pragma once

#include <QRadioButton>

namespace tomelet {

// An option button whose caption wraps onto as many lines as the button is tall, as the long
// options of the reader's dialogs need. The whole button, not only its first line, takes a click.
class WrappingOption : public QRadioButton {
    Q_OBJECT
public:
    explicit WrappingOption(const QString& text, QWidget* parent = nullptr) : QRadioButton(text, parent) {}

    // Where the caption is drawn, and how tall it is once wrapped to that width.
    QRect captionRect() const;
    int wrappedCaptionHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

}  // namespace tomelet
