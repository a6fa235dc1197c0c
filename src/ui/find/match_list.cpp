/*
 * Lists the matches of a search without copying them or walking the rows. The model points at a
 * result list owned elsewhere and lets rows out in lots, the delegate paints one row from the
 * model's roles, and the view places rows by arithmetic: a row's top is its number times the row
 * height, less the scroll bar's value. Hit tests, selection, scrolling and painting all rest on
 * that formula, so the height, measured once from the delegate, must hold for every row. The model
 * has to be told through grewTo or clear whenever the matches behind it change.
 */
#include "ui/find/match_list.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace tomelet {

// The list is flat: a valid parent is a row, and a row has no children.
int MatchListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant MatchListModel::data(const QModelIndex& index, int role) const {
    // After clear there are no matches to point at, and matches not yet let out as rows are
    // refused too.
    if (!m_matches || !index.isValid() || index.row() < 0 || index.row() >= m_rows) return {};
    const FindMatch& match = (*m_matches)[size_t(index.row())];
    const QString& context = match.context;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // The context goes in last, so a "%1" or "%2" in the book's own text is not replaced
            // by a later arg.
            return QStringLiteral("Page %1: %2").arg(match.page).arg(context);
        case PageRole:
            return match.page;
        case BeforeRole:
            // With contextStart 10 and contextLength 4, the three parts are characters 0 to 9, 10
            // to 13, and 14 to the end.
            return context.left(match.contextStart);
        case MatchRole:
            return context.mid(match.contextStart, match.contextLength);
        case AfterRole:
            return context.mid(match.contextStart + match.contextLength);
        default:
            return {};
    }
}

bool MatchListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_rows < matchCount();
}

void MatchListModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid()) return;
    // With 2500 matches the rows go from 1000 to 2000 and then to 2500.
    addRows(std::min(matchCount(), m_rows + kRowsAtOnce));
}

void MatchListModel::fetchUpTo(int row) {
    if (row < m_rows) return;
    // Rounds up to a whole lot: row 2345 gives (2 + 1) * 1000 = 3000 rows, or all the matches if
    // there are fewer.
    addRows(std::min(matchCount(), (row / kRowsAtOnce + 1) * kRowsAtOnce));
}

void MatchListModel::addRows(int rows) {
    if (rows <= m_rows) return;
    // The last row given to beginInsertRows is inclusive, and m_rows may change only between the
    // begin and end calls, so that views see a consistent count.
    beginInsertRows(QModelIndex(), m_rows, rows - 1);
    m_rows = rows;
    endInsertRows();
}

// Keeps a pointer to `matches`, not a copy, so that object must stay in place until clear or
// another grewTo. Its size is read live, which is how canFetchMore learns of new matches without
// being told.
void MatchListModel::grewTo(const FindMatches& matches, size_t from) {
    // With 1000 rows listed, a change from match 400 on touches rows already shown and forces a
    // reset; one from match 1000 on leaves them as they are.
    if (m_matches != &matches || size_t(m_rows) > from) {
        // Not the matches listed: the list starts again from these.
        beginResetModel();
        m_matches = &matches;
        // matchCount reads through m_matches, so the pointer has to be set before this line.
        m_rows = std::min(matchCount(), kRowsAtOnce);
        endResetModel();
        return;
    }
    // The list is given new matches while it holds fewer than a lot of rows; past that it asks for
    // them when it is scrolled to its end.
    if (m_rows < kRowsAtOnce) addRows(std::min(matchCount(), kRowsAtOnce));
}

// Has to run before the matches listed are freed, since data would otherwise read through a
// dangling pointer.
void MatchListModel::clear() {
    beginResetModel();
    m_matches = nullptr;
    m_rows = 0;
    endResetModel();
}

namespace {

// Room between the page number's column and the context, and around the text.
constexpr int kGap = 8;
constexpr int kPad = 3;

// Sets the width of the page column, five digits in the row's font. Painting and the size hint
// both measure it, so they agree.
QString pageColumnSample() { return QStringLiteral("p. 00000"); }

}  // namespace

void MatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // With the text emptied, the style draws only the row's background, selection and focus; the
    // words are drawn below, piece by piece.
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    const QColor text = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    const QFontMetrics fm(option.font);
    QFont bold = option.font;
    bold.setBold(true);
    const QFontMetrics boldFm(bold);

    const QRect area = option.rect.adjusted(kPad, 0, -kPad, 0);
    const int pageWidth = fm.horizontalAdvance(pageColumnSample());
    painter->save();
    painter->setClipRect(option.rect);
    painter->setPen(text);
    painter->setFont(option.font);
    const QRect pageRect(area.left(), area.top(), pageWidth, area.height());
    painter->drawText(pageRect, Qt::AlignRight | Qt::AlignVCenter,
                      QStringLiteral("p. %1").arg(index.data(MatchListModel::PageRole).toInt()));

    const int left = pageRect.right() + kGap;
    const int width = std::max(0, area.right() - left);
    const QString before = index.data(MatchListModel::BeforeRole).toString();
    const QString found = index.data(MatchListModel::MatchRole).toString();
    const QString after = index.data(MatchListModel::AfterRole).toString();
    // Measured in bold, the font the match is drawn in; the regular font would usually come out
    // too narrow.
    const int foundWidth = std::min(boldFm.horizontalAdvance(found), width);
    const int afterWidth = fm.horizontalAdvance(after);
    // The words before the match get what the match and some of the words after it leave.
    const int beforeRoom = std::max(
        0, std::min(fm.horizontalAdvance(before), std::max(width / 4, width - foundWidth - afterWidth)));
    // With 400 pixels, a match of 60 and 300 of text after it, 40 are left over, but the words
    // before may take up to a quarter, 100. With only 100 after it, they may take 240. They are
    // cut on the left, so the words next to the match remain.
    const QString beforeShown = fm.elidedText(before, Qt::ElideLeft, beforeRoom);
    int x = left;
    const auto draw = [&](const QString& piece, const QFont& font, int room) {
        const QRect rect(x, area.top(), std::max(0, room), area.height());
        painter->setFont(font);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, piece);
    };
    draw(beforeShown, option.font, beforeRoom);
    // Advances by the width of the text as cut, not by its room, so no hole opens before the
    // match.
    x += fm.horizontalAdvance(beforeShown);
    const QString foundShown = boldFm.elidedText(found, Qt::ElideRight, std::max(0, left + width - x));
    const int markWidth = boldFm.horizontalAdvance(foundShown);
    // The match stands on a mark of its own, in the selection's colours when the row is not selected
    // and underlined when it is.
    if (!selected) {
        painter->fillRect(QRect(x, area.top() + 1, markWidth, area.height() - 2),
                          option.palette.color(group, QPalette::Highlight));
        painter->setPen(option.palette.color(group, QPalette::HighlightedText));
    }
    QFont markFont = bold;
    markFont.setUnderline(selected);
    draw(foundShown, markFont, markWidth);
    // The mark may have changed the pen, so the row's own text colour is set again for the words
    // after the match.
    painter->setPen(text);
    x += markWidth;
    draw(fm.elidedText(after, Qt::ElideRight, std::max(0, left + width - x)), option.font, left + width - x);
    painter->restore();
}

// The view takes the height from here for all its rows, so it may depend on the font but not on
// the index.
QSize MatchDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics fm(option.font);
    return {fm.horizontalAdvance(pageColumnSample()) + kGap + 40 * fm.averageCharWidth(),
            fm.height() + 2 * kPad};
}

MatchListView::MatchListView(QWidget* parent) : QListView(parent) {
    setUniformItemSizes(true);
    // The scroll bar's value is used as an offset in pixels throughout the view, which scrolling
    // by item would break.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// Counts the rows the model has let out, which can be fewer than the matches.
int MatchListView::rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }

// Measured on first need and kept; 0 means not known. An empty list is measured with an invalid
// index. The result is at least 1, because other methods divide by it.
int MatchListView::rowHeight() const {
    if (m_rowHeight <= 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex first = rows() > 0 ? model()->index(0, 0, rootIndex()) : QModelIndex();
        QAbstractItemDelegate* delegate = first.isValid() ? itemDelegateForIndex(first) : itemDelegate();
        m_rowHeight =
            std::max(1, delegate ? delegate->sizeHint(option, first).height() : fontMetrics().height());
    }
    return m_rowHeight;
}

QRect MatchListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() || index.column() != 0)
        return {};
    const int h = rowHeight();
    // Row 50 at a height of 20, scrolled by 300, has its top at 700. The product is taken in 64
    // bits, as a long list can exceed an int.
    const qint64 top = qint64(index.row()) * h - verticalOffset();
    // A row this far off cannot be in sight; half the int range leaves room to add the height
    // without overflow.
    if (top < INT_MIN / 2 || top > INT_MAX / 2) return {};
    return {0, int(top), viewport()->width(), h};
}

// The list must not be empty: the clamp would then have an upper bound of -1, below its lower one.
// Callers check this first. At a height of 20 and an offset of 50, the band from 0 to 99 gives
// rows 2 to 7.
std::pair<int, int> MatchListView::rowsIn(int top, int bottom) const {
    const int h = rowHeight();
    const int last = rows() - 1;
    const qint64 offset = verticalOffset();
    const int first = int(std::clamp<qint64>((top + offset) / h, 0, last));
    return {first, int(std::clamp<qint64>((bottom + offset) / h, 0, last))};
}

QModelIndex MatchListView::indexAt(const QPoint& point) const {
    if (!model() || point.x() < 0 || point.x() >= viewport()->width()) return {};
    const qint64 y = qint64(point.y()) + verticalOffset();
    // Needed before the division, which rounds towards zero and would turn a y of -5 into row 0.
    if (y < 0) return {};
    const qint64 row = y / rowHeight();
    if (row >= rows()) return {};
    return model()->index(int(row), 0, rootIndex());
}

void MatchListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()) return;
    // Rows just added: the scroll bar reaches them before the view's delayed layout.
    setScrollRange();
    // Being 64 bits wide, it makes the products below 64-bit as well.
    const qint64 h = rowHeight();
    const qint64 top = index.row() * h;
    const qint64 shown = verticalOffset();
    const qint64 height = viewport()->height();
    qint64 value = shown;
    switch (hint) {
        case EnsureVisible:
            // Scrolls as little as possible: at height 20 in a viewport of 200 scrolled to 100,
            // row 20 spans 400 to 420, so the value becomes 220 and the row stands at the bottom.
            // A row wholly in sight changes nothing.
            if (top < shown)
                value = top;
            else if (top + h > shown + height)
                value = top + h - height;
            break;
        case PositionAtTop:
            value = top;
            break;
        case PositionAtBottom:
            value = top + h - height;
            break;
        case PositionAtCenter:
            value = top + h / 2 - height / 2;
            break;
    }
    verticalScrollBar()->setValue(int(std::clamp<qint64>(value, 0, verticalScrollBar()->maximum())));
}

QModelIndex MatchListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int count = rows();
    if (count <= 0) return {};
    const QModelIndex current = currentIndex();
    // Without a current row, whichever key was pressed starts at the first one.
    if (!current.isValid()) return model()->index(0, 0, rootIndex());
    // A page is the number of whole rows that fit, and at least one, so that the page keys still
    // move in a very low viewport.
    const int page = std::max(1, viewport()->height() / rowHeight());
    int row = current.row();
    switch (cursorAction) {
        case MoveUp:
        case MovePrevious:
            --row;
            break;
        case MoveDown:
        case MoveNext:
            ++row;
            break;
        case MovePageUp:
            row -= page;
            break;
        case MovePageDown:
            row += page;
            break;
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            // This is the last row let out so far, not necessarily the last match.
            row = count - 1;
            break;
        case MoveLeft:
        case MoveRight:
            break;
    }
    // Steps past either end stop at that end; the list does not wrap.
    return model()->index(std::clamp(row, 0, count - 1), 0, rootIndex());
}

int MatchListView::horizontalOffset() const { return 0; }

// The scroll bar is the only place where the scroll position is kept.
int MatchListView::verticalOffset() const { return verticalScrollBar()->value(); }

void MatchListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!selectionModel()) return;
    const QRect r = rect.normalized();
    if (rows() <= 0 || r.right() < 0 || r.left() >= viewport()->width()) {
        // The empty selection is still passed on, so that a command that clears, such as
        // ClearAndSelect, takes effect.
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    const auto [first, last] = rowsIn(r.top(), r.bottom());
    // One range covers the whole band, however many rows it spans.
    selectionModel()->select(
        QItemSelection(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex())), command);
}

QRegion MatchListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const QRect shown = viewport()->rect();
    const qint64 h = rowHeight();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex()) continue;
        const qint64 top = range.top() * h - verticalOffset();
        // The lower edge is exclusive, the top of the row after the range. Each range is cut to
        // the viewport and gives at most one rectangle, so selecting every row costs no more than
        // selecting one.
        const qint64 bottom = (range.bottom() + 1) * h - verticalOffset();
        const qint64 from = std::max<qint64>(top, shown.top());
        const qint64 to = std::min<qint64>(bottom, shown.bottom() + 1);
        if (from < to) region += QRect(0, int(from), shown.width(), int(to - from));
    }
    return region;
}

void MatchListView::setScrollRange() {
    const qint64 total = qint64(rows()) * rowHeight();
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    // 1000 rows of 20 in a viewport of 400 give a maximum of 19600; a list shorter than the
    // viewport gives 0 and does not scroll.
    bar->setRange(0, int(std::clamp<qint64>(total - height, 0, INT_MAX)));
    bar->setPageStep(std::max(1, height));
    bar->setSingleStep(rowHeight());
    horizontalScrollBar()->setRange(0, 0);
}

// Calls the base of QListView directly, because QListView's own version would lay out the rows one
// by one.
void MatchListView::doItemsLayout() {
    // No row is laid out: the geometry only is brought up to date.
    QAbstractItemView::doItemsLayout();
}

void MatchListView::updateGeometries() {
    // Forgotten before the range is set, so that setScrollRange measures the height anew, for
    // instance after the delegate or the first rows have come.
    m_rowHeight = 0;
    setScrollRange();
    QAbstractItemView::updateGeometries();
}

// Nothing is shifted on the screen: the whole viewport is repainted at the new offset, which costs
// only the rows in sight.
void MatchListView::scrollContentsBy(int, int) { viewport()->update(); }

void MatchListView::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    // Either change can alter the height the delegate reports, and with it the scroll range and
    // the place of every row.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_rowHeight = 0;
        updateGeometries();
        viewport()->update();
    }
}

// Passes over QListView's handling, which serves a layout this view does not keep.
void MatchListView::resizeEvent(QResizeEvent* event) { QAbstractItemView::resizeEvent(event); }

QSize MatchListView::viewportSizeHint() const { return QAbstractItemView::viewportSizeHint(); }

void MatchListView::paintEvent(QPaintEvent* event) {
    if (!model() || rows() <= 0) return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Kept aside so that each row starts from the view's own state; otherwise the selected or
    // focus flag of one row would carry over to the next.
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    // The hovered row is worked out from the cursor at each paint, so it is right after scrolling
    // under a mouse that has not moved.
    const QModelIndex hover =
        viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
    const QRect area = event->rect();
    // Only the rows that touch the area to repaint are visited, whatever the length of the list.
    const auto [first, last] = rowsIn(area.top(), area.bottom());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        option.rect = visualRect(index);
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool on = model()->flags(index) & Qt::ItemIsEnabled;
            option.state.setFlag(QStyle::State_Enabled, on);
            // The palette's group is set for each row in turn, since the same option object serves
            // them all.
            option.palette.setCurrentColorGroup(on ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && index == current) option.state |= QStyle::State_HasFocus;
        option.state.setFlag(QStyle::State_MouseOver, index == hover);
        if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index))
            delegate->paint(&painter, option, index);
    }
}

void MatchListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Nothing is announced while the focus is elsewhere, so a row made current from outside the
    // list does not interrupt a screen reader.
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
    QAbstractItemView::currentChanged(current, previous);
}

void MatchListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    if (QAccessible::isActive()) {
        const auto tell = [this](const QItemSelection& which, QAccessible::Event kind) {
            // Only the top row of the first range is announced, even when a change covers many
            // rows.
            if (which.isEmpty() || !which.first().isValid()) return;
            QAccessibleEvent event(this, kind);
            event.setChild(which.first().top());
            QAccessible::updateAccessibility(&event);
        };
        tell(selected, QAccessible::SelectionAdd);
        tell(deselected, QAccessible::SelectionRemove);
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

}  // namespace tomelet
