/*
 * Supplies Qt's accessibility layer with interfaces for the main window, its toolbar and frames,
 * the turn arrows and the page slider. installAccessibleControls registers readerControls as a
 * factory, which Qt calls with a class name and an object; a nullptr answer leaves the widget to
 * Qt's other interfaces. The container interface works out its children afresh at each query and
 * plants a watch object in the widget, which reports each child shown or hidden. List and notices
 * have to agree on what counts as shown, or a screen reader's picture of the window goes stale.
 */
#include "ui/shell/accessible_controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QChildEvent>
#include <QEvent>
#include <QFrame>
#include <QToolBar>
#include <QWidget>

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
    // The watched widget owns the watch as a QObject child, so both end together and nobody else
    // deletes it.
    explicit ShownChildrenWatch(QWidget& parent) : QObject(&parent), m_parent(parent) {
        setObjectName(QString::fromLatin1(kWatchName));
        parent.installEventFilter(this);
        // Covers the children present now; those added later are picked up through ChildAdded. The
        // watch is itself in this list, but is no widget and is passed over.
        for (QObject* child : parent.children())
            if (child->isWidgetType()) child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_parent) {
            // This event can arrive while the child is still being constructed, so nothing beyond
            // its QObject part and isWidgetType is relied on.
            if (event->type() == QEvent::ChildAdded) {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (child->isWidgetType()) child->installEventFilter(this);
            }
        } else if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            // ShowToParent and HideToParent follow the child's own hidden state, the one
            // shownChildren tests. Plain Show and Hide events would also come when the whole
            // window appears or disappears.
            QAccessibleEvent change(watched, event->type() == QEvent::ShowToParent
                                                 ? QAccessible::ObjectCreated
                                                 : QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&change);
        }
        // The filter only listens: returning true would keep the event from the widget.
        return false;
    }

private:
    QWidget& m_parent;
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

bool isClass(const QString& className, const QMetaObject& metaObject) {
    // The meta-object's name includes the namespace, so comparing with it avoids spelling that out
    // by hand.
    return className == QLatin1StringView(metaObject.className());
}

// Qt asks with the object's most derived class name first and then its base classes. A QLabel,
// though a QFrame too, is thus first asked about as "QLabel", which gets nullptr here.
QAccessibleInterface* readerControls(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (isClass(className, BookMain::staticMetaObject))
        return new ShownChildrenAccessible(widget, QAccessible::Window);
    // Only a toolbar directly inside the main window is taken; toolbars elsewhere keep Qt's usual
    // interface.
    if (isClass(className, QToolBar::staticMetaObject) && widget->parentWidget() &&
        widget->parentWidget()->inherits(BookMain::staticMetaObject.className()))
        return new ShownChildrenAccessible(widget, QAccessible::ToolBar);
    if (isClass(className, QFrame::staticMetaObject) && widget->parentWidget() &&
        widget->parentWidget()->inherits(BookMain::staticMetaObject.className()))
        return new FrameAccessible(static_cast<QFrame*>(widget));
    if (isClass(className, TurnArrow::staticMetaObject))
        return new TurnArrowAccessible(static_cast<TurnArrow*>(widget));
    if (isClass(className, PageSlider::staticMetaObject))
        return new QAccessibleWidget(widget, QAccessible::Slider);
    return nullptr;
}

}  // namespace

void installAccessibleControls() {
    // The initialiser of a local static runs on the first call only. BookMain makes that call
    // before it builds its controls, so the factory is in place before any of them is queried.
    static const bool installed = [] {
        QAccessible::installFactory(&readerControls);
        return true;
    }();
    (void)installed;
}

}  // namespace tomelet
