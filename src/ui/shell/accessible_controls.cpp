#include "ui/shell/accessible_controls.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QFrame>
#include <QMenu>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

#include "ui/pages/page_box.h"
#include "ui/pages/page_slider.h"
#include "ui/pages/turn_arrow.h"
#include "ui/shell/book_main.h"

namespace tomelet {

namespace {

// Marks a widget that already has its watch; ShownChildrenAccessible looks for this name before it
// creates one.
const char kWatchName[] = "tomelet_shown_children_watch";

// Tells assistive technology that a child joined or left a window's list of children whenever it is
// shown or hidden. (A "children reordered" notice would say the same, but the desktop's accessibility
// bus drops the one this Qt sends.)
class ShownChildrenWatch final : public QObject {
public:
    // Watches the children counts() takes: by default every child widget.
    explicit ShownChildrenWatch(QWidget& parent, bool (*counts)(const QObject*) = &isWidget)
        : QObject(&parent), m_parent(parent), m_counts(counts) {
        setObjectName(QString::fromLatin1(kWatchName));
        parent.installEventFilter(this);
        for (QObject* child : parent.children())
            if (m_counts(child)) child->installEventFilter(this);
    }

    static bool isWidget(const QObject* object) { return object->isWidgetType(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_parent) {
            if (event->type() == QEvent::ChildAdded) {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (m_counts(child)) child->installEventFilter(this);
            }
        } else if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            QAccessibleEvent change(watched, event->type() == QEvent::ShowToParent
                                                 ? QAccessible::ObjectCreated
                                                 : QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&change);
        }
        return false;
    }

private:
    QWidget& m_parent;
    bool (*m_counts)(const QObject*);
};

bool isMenu(const QObject* object) { return qobject_cast<const QMenu*>(object) != nullptr; }

// The program: its windows, and a menu popped up over them while it is shown (the toolkit's own list
// leaves every popup out, so that a context menu, which names the program its parent, was found by
// no one who looked for it from the program down).
class ReaderApplicationAccessible final : public QAccessibleObject {
public:
    ReaderApplicationAccessible() : QAccessibleObject(qApp) {}

    QWindow* window() const override { return nullptr; }
    int childCount() const override { return int(topLevels().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(topLevels().indexOf(child->object())) : -1;
    }
    QAccessibleInterface* parent() const override { return nullptr; }
    QAccessibleInterface* child(int index) const override {
        const QObjectList all = topLevels();
        if (index < 0 || index >= all.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(all.at(index));
    }
    QAccessibleInterface* focusChild() const override {
        QWindow* window = QGuiApplication::focusWindow();
        return window ? window->accessibleRoot() : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QGuiApplication::applicationName();
        if (t == QAccessible::Description) return QGuiApplication::applicationVersion();
        return QString();
    }
    QAccessible::Role role() const override { return QAccessible::Application; }
    QAccessible::State state() const override { return QAccessible::State(); }

private:
    static QObjectList topLevels() {
        QObjectList list;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Desktop) continue;
            if (window->type() == Qt::Popup && !window->isVisible()) continue;
            QAccessibleInterface* root = window->accessibleRoot();
            if (!root || !root->object()) continue;
            if (window->type() == Qt::Popup && !isMenu(root->object())) continue;
            list.append(root->object());
        }
        return list;
    }
};

// A container whose accessible children are the child widgets on display: a hidden child is no part of
// what the user can perceive or reach.
class ShownChildrenAccessible final : public QAccessibleWidget {
public:
    ShownChildrenAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {
        // Direct children only: the toolbar inside the main window has a watch of its own, and
        // finding that one would leave the main window without any.
        if (!widget->findChild<QObject*>(QString::fromLatin1(kWatchName), Qt::FindDirectChildrenOnly))
            new ShownChildrenWatch(*widget);
    }

    // The count, child and indexOfChild all use shownChildren, so their indexes agree. With
    // children A shown, B hidden and C shown, the count is 2 and C has index 1.
    int childCount() const override { return int(shownChildren().size()); }

    QAccessibleInterface* child(int index) const override {
        const QWidgetList children = shownChildren();
        // A caller may hold an index from before a child was hidden, so one out of range yields
        // nullptr.
        if (index < 0 || index >= children.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
        return int(shownChildren().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    QWidgetList shownChildren() const {
        QWidgetList shown;
        for (QObject* object : widget()->children()) {
            if (!object->isWidgetType()) continue;
            auto* child = static_cast<QWidget*>(object);
            // Child windows such as dialogs stand on their own and are left out. isHidden, unlike
            // isVisible, still counts a child as shown while only the window around it is hidden.
            if (!child->isWindow() && !child->isHidden()) shown << child;
        }
        return shown;
    }
};

// An arrow picture that turns a spread: a button with a press action.
class TurnArrowAccessible final : public QAccessibleWidget {
public:
    explicit TurnArrowAccessible(TurnArrow* arrow) : QAccessibleWidget(arrow, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }
    // Names other than the press action are ignored and not passed on to QAccessibleWidget.
    void doAction(const QString& actionName) override {
        if (actionName == pressAction()) static_cast<TurnArrow*>(widget())->press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A frame of the main window: the fold between the pages is a line, no frame around anything.
class FrameAccessible final : public QAccessibleWidget {
public:
    explicit FrameAccessible(QFrame* frame) : QAccessibleWidget(frame, QAccessible::Border) {}

    // Read from the frame at each call, because the shape can be set after the frame is
    // constructed, as BookMain does with its centre line.
    QAccessible::Role role() const override {
        const QFrame::Shape shape = static_cast<QFrame*>(widget())->frameShape();
        return shape == QFrame::VLine || shape == QFrame::HLine ? QAccessible::Separator
                                                                : QAccessible::Border;
    }
};

// A page of the book: text that can be read, selected and copied, never changed. It offers the text
// to assistive technology for reading only (no editable text: nothing set, typed, cut, pasted or
// deleted through it), as the keyboard and the mouse find it. Offsets count characters of the page's
// text as the box gives it (a line end is one character).
class PageTextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PageTextAccessible(PageBox* page) : QAccessibleWidget(page, QAccessible::EditableText) {
        if (!page->findChild<QObject*>(QString::fromLatin1(kWatchName), Qt::FindDirectChildrenOnly))
            new ShownChildrenWatch(*page, &isMenu);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        // No editable text, however it is asked for.
        if (type == QAccessible::EditableTextInterface) return nullptr;
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return page()->toPlainText();
        return QAccessibleWidget::text(t);
    }
    // The page's text is the book's: nothing sets it from outside.
    void setText(QAccessible::Text, const QString&) override {}

    // ---- the text, for reading ----

    QString text(int startOffset, int endOffset) const override {
        const QString all = page()->toPlainText();
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset = qBound(startOffset, endOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(page()->toPlainText().size()); }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const QTextCursor cursor = page()->textCursor();
        if (selectionIndex != 0 || !cursor.hasSelection()) {
            *startOffset = *endOffset = 0;
            return;
        }
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
    int selectionCount() const override { return page()->textCursor().hasSelection() ? 1 : 0; }
    // A selection is made as the mouse makes one: only one at a time, and the text stays as it is.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0) return;
        QTextCursor cursor = page()->textCursor();
        cursor.clearSelection();
        page()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        const int count = characterCount();
        QTextCursor cursor(page()->document());
        cursor.setPosition(qBound(0, startOffset, count));
        cursor.setPosition(qBound(0, endOffset, count), QTextCursor::KeepAnchor);
        page()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return page()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor cursor(page()->document());
        cursor.setPosition(qBound(0, position, characterCount()));
        page()->setTextCursor(cursor);
    }

    // Where a character stands on the screen: from its left edge to the next one's on its line.
    QRect characterRect(int offset) const override {
        const int count = characterCount();
        if (offset < 0 || offset >= count) return QRect();
        QTextCursor cursor(page()->document());
        cursor.setPosition(offset);
        const QRect left = page()->cursorRect(cursor);
        cursor.setPosition(offset + 1);
        const QRect right = page()->cursorRect(cursor);
        QRect box(left.topLeft(), QSize(1, left.height()));
        if (right.top() == left.top() && right.left() > left.left()) box.setRight(right.left() - 1);
        const QWidget* viewport = page()->viewport();
        return QRect(viewport->mapToGlobal(box.topLeft()), box.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint inside = page()->viewport()->mapFromGlobal(point);
        if (!page()->viewport()->rect().contains(inside)) return -1;
        return page()->cursorForPosition(inside).position();
    }
    // A page never scrolls: all of its text is in view.
    void scrollToSubstring(int, int) override {}
    // One run of the page's own font: no attributes of its own.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    PageBox* page() const { return static_cast<PageBox*>(widget()); }
};

// The page strip: a slider whose value is the page on display, from the first page to the last. Setting
// it shows the spread holding that page, by the same way, with the same checks, as a click on the strip.
class PageSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit PageSliderAccessible(PageSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return slider()->currentPage(); }
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        const int page = value.toInt(&ok);
        if (ok) emit slider()->pageRequested(page);
    }
    // No book laid out: the range is empty (0 to 0).
    QVariant maximumValue() const override { return slider()->pageCount(); }
    QVariant minimumValue() const override { return slider()->pageCount() > 0 ? 1 : 0; }
    // A step turns a spread.
    QVariant minimumStepSize() const override { return 2; }

private:
    PageSlider* slider() const { return static_cast<PageSlider*>(widget()); }
};

bool isClass(const QString& className, const QMetaObject& metaObject) {
    // The meta-object's name includes the namespace, so comparing with it avoids spelling that out
    // by hand.
    return className == QLatin1StringView(metaObject.className());
}

QAccessibleInterface* readerControls(const QString& className, QObject* object) {
    if (object && object == qApp && isClass(className, QApplication::staticMetaObject))
        return new ReaderApplicationAccessible;
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (isClass(className, BookMain::staticMetaObject))
        return new ShownChildrenAccessible(widget, QAccessible::Window);
    if (isClass(className, QToolBar::staticMetaObject) && widget->parentWidget() &&
        widget->parentWidget()->inherits(BookMain::staticMetaObject.className()))
        return new ShownChildrenAccessible(widget, QAccessible::ToolBar);
    if (isClass(className, QFrame::staticMetaObject) && widget->parentWidget() &&
        widget->parentWidget()->inherits(BookMain::staticMetaObject.className()))
        return new FrameAccessible(static_cast<QFrame*>(widget));
    if (isClass(className, TurnArrow::staticMetaObject))
        return new TurnArrowAccessible(static_cast<TurnArrow*>(widget));
    if (isClass(className, PageBox::staticMetaObject))
        return new PageTextAccessible(static_cast<PageBox*>(widget));
    if (isClass(className, PageSlider::staticMetaObject))
        return new PageSliderAccessible(static_cast<PageSlider*>(widget));
    return nullptr;
}

}  // namespace

void installAccessibleControls() {
    static const bool installed = [] {
        QAccessible::installFactory(&readerControls);
        // The program's own entry may be made already, by the toolkit: it is made again, as above.
        if (QAccessible::isActive()) {
            QAccessibleInterface* program = QAccessible::queryAccessibleInterface(qApp);
            if (program && !dynamic_cast<ReaderApplicationAccessible*>(program))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(program));
        }
        return true;
    }();
    (void)installed;
}

}  // namespace tomelet
