#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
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

}  // namespace tomelet
