#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <utility>
#include <vector>

#include "core/find/book_search.h"

namespace tomelet {

// The matches of the find bar as a list: one row a match, its page number and its line of context.
// The rows are the matches themselves, handed over batch by batch as the search finds them. A common
// word of a long book has hundreds of thousands of matches, more than a list lays out in a moment:
// the list is given the first kRowsAtOnce of them and as many more each time it is scrolled to its
// end (or a match further on is chosen).
class MatchListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // What a row holds beside its text: the page number, and the context in three parts (before the
    // match, the match, after it).
    enum Role { PageRole = Qt::UserRole + 1, BeforeRole, MatchRole, AfterRole };

    explicit MatchListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    static constexpr int kRowsAtOnce = 1000;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Qt::DisplayRole (and what a screen reader reads): "Page 12: ... the words around it ...".
    QVariant data(const QModelIndex& index, int role) const override;

    // The rows follow `matches` from match `from` on: the matches before it are the same.
    void grewTo(const FindMatches& matches, size_t from);
    void clear();
    // Gives the list the rows up to `row` (and the rest of their lot), so that it can be shown.
    void fetchUpTo(int row);
    // How many matches there are, rows of the list or not yet.
    int matchCount() const { return m_matches ? int(m_matches->size()) : 0; }

private:
    void addRows(int rows);

    const FindMatches* m_matches = nullptr;
    // The rows the list has been given: the first matches.
    int m_rows = 0;
};

// Draws a match's row: its page number in a column of its own, then its context with the match
// marked, the context cut on the left when it is too long so that the match stays in sight.
class MatchDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list of matches: a list view whose rows all have one height, laid out by arithmetic. A list
// view of its own lays every row out, one by one, each time rows are added, so that a match chosen a
// million rows on cost the window a twentieth of a second; here the place of a row is its number
// times the height of a row, and nothing walks the rows. It is a list view still: the keys, the
// selection and what a screen reader is told are those of one.
class MatchListView : public QListView {
    Q_OBJECT
public:
    explicit MatchListView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    // The height of every row, in pixels.
    int rowHeight() const;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QSize viewportSizeHint() const override;
    // What a screen reader is told of the row made current or selected: its number.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    int rows() const;
    void setScrollRange();
    // The rows a band of the viewport from `top` to `bottom` (viewport pixels) shows, clamped.
    std::pair<int, int> rowsIn(int top, int bottom) const;
    mutable int m_rowHeight = 0;
};

}  // namespace tomelet
