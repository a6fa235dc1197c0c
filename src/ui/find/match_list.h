#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <vector>

#include "core/find/book_search.h"

namespace tomelet {

// The matches of the find bar as a list: one row a match, its page number and its line of context.
// The rows are the matches themselves, handed over batch by batch as the search finds them.
class MatchListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // What a row holds beside its text: the page number, and the context in three parts (before the
    // match, the match, after it).
    enum Role { PageRole = Qt::UserRole + 1, BeforeRole, MatchRole, AfterRole };

    explicit MatchListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Qt::DisplayRole (and what a screen reader reads): "Page 12: ... the words around it ...".
    QVariant data(const QModelIndex& index, int role) const override;

    // The rows follow `matches` from row `from` on: the rows before it are the same matches.
    void grewTo(const std::vector<FindMatch>& matches, size_t from);
    void clear();

private:
    const std::vector<FindMatch>* m_matches = nullptr;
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
