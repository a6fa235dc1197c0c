#pragma once

#include <QWidget>

namespace tomelet {

// The grey strip under the pages. It only reports the pointer and the keys; BookMain decides
// where they lead.
class PageSlider : public QWidget {
    Q_OBJECT
public:
    explicit PageSlider(QWidget* parent = nullptr);

    // Where the spread on display lies in the book, as a fraction of the strip (negative: none).
    void setMarker(double start, double end);
    // The spread on display, for assistive technology: the strip is named "Page 7 of 240".
    void setPagePosition(int currentPage, int pageCount);
    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }

signals:
    void mouseDown(Qt::MouseButton button, QPoint pos);
    void mouseMove(Qt::MouseButtons buttons, QPoint pos);
    void mouseUp(Qt::MouseButton button, QPoint pos);
    void keyDown(int keyCode);
    // Assistive technology set the strip to a page: the spread holding it is to be shown, as a click
    // on the strip would show it.
    void pageRequested(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double m_markerStart = -1;
    double m_markerEnd = -1;
    int m_currentPage = 0;
    int m_pageCount = 0;
};

// Key codes of the keys the strip handles.
enum SliderKey : int {
    KeyPageUp = 33,
    KeyPageDown = 34,
    KeyEnd = 35,
    KeyHome = 36,
    KeyLeft = 37,
    KeyRight = 39,
};

}  // namespace tomelet
