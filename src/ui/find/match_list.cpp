#include "ui/find/match_list.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace tomelet {

int MatchListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant MatchListModel::data(const QModelIndex& index, int role) const {
    if (!m_matches || !index.isValid() || index.row() < 0 || index.row() >= m_rows) return {};
    const FindMatch& match = (*m_matches)[size_t(index.row())];
    const QString& context = match.context;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QStringLiteral("Page %1: %2").arg(match.page).arg(context);
        case PageRole:
            return match.page;
        case BeforeRole:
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
    addRows(std::min(matchCount(), m_rows + kRowsAtOnce));
}

void MatchListModel::fetchUpTo(int row) {
    if (row < m_rows) return;
    addRows(std::min(matchCount(), (row / kRowsAtOnce + 1) * kRowsAtOnce));
}

void MatchListModel::addRows(int rows) {
    if (rows <= m_rows) return;
    beginInsertRows(QModelIndex(), m_rows, rows - 1);
    m_rows = rows;
    endInsertRows();
}

void MatchListModel::grewTo(const FindMatches& matches, size_t from) {
    if (m_matches != &matches || size_t(m_rows) > from) {
        // Not the matches listed: the list starts again from these.
        beginResetModel();
        m_matches = &matches;
        m_rows = std::min(matchCount(), kRowsAtOnce);
        endResetModel();
        return;
    }
    // The list is given new matches while it holds fewer than a lot of rows; past that it asks for
    // them when it is scrolled to its end.
    if (m_rows < kRowsAtOnce) addRows(std::min(matchCount(), kRowsAtOnce));
}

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

QString pageColumnSample() { return QStringLiteral("p. 00000"); }

}  // namespace

void MatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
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
    const int foundWidth = std::min(boldFm.horizontalAdvance(found), width);
    const int afterWidth = fm.horizontalAdvance(after);
    // The words before the match get what the match and some of the words after it leave.
    const int beforeRoom = std::max(
        0, std::min(fm.horizontalAdvance(before), std::max(width / 4, width - foundWidth - afterWidth)));
    const QString beforeShown = fm.elidedText(before, Qt::ElideLeft, beforeRoom);
    int x = left;
    const auto draw = [&](const QString& piece, const QFont& font, int room) {
        const QRect rect(x, area.top(), std::max(0, room), area.height());
        painter->setFont(font);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, piece);
    };
    draw(beforeShown, option.font, beforeRoom);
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
    painter->setPen(text);
    x += markWidth;
    draw(fm.elidedText(after, Qt::ElideRight, std::max(0, left + width - x)), option.font, left + width - x);
    painter->restore();
}

QSize MatchDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics fm(option.font);
    return {fm.horizontalAdvance(pageColumnSample()) + kGap + 40 * fm.averageCharWidth(),
            fm.height() + 2 * kPad};
}

}  // namespace tomelet
