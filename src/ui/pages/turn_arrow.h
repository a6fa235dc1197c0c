#pragma once

#include <QLabel>

namespace tomelet {

// One of the two arrow pictures beside the slider; a click turns a spread.
class TurnArrow : public QLabel {
    Q_OBJECT
public:
    enum Direction { Back, Forward };
    TurnArrow(Direction direction, QWidget* parent = nullptr);

    // Turns as a click does, when the arrow is on display and enabled (assistive technology presses it).
    void press();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

}  // namespace tomelet
