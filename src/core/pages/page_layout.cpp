#include "core/pages/page_layout.h"

#include <algorithm>
#include <cmath>

#include "core/pages/background_release.h"

namespace tomelet {

namespace {
// Both characters count in page lengths, against which bookmark counts are measured, so another
// break would shift bookmarks.
const QString kLineBreak = QStringLiteral("\r\n");
}

QString collapseLineFeedRuns(const QString& text) {
    QString out;
    out.reserve(text.size());
    const QChar* data = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A line feed followed by another line feed is dropped: of a run only the last stays.
        if (data[i] == u'\n' && i + 1 < n && data[i + 1] == u'\n') continue;
        out.append(data[i]);
    }
    return out;
}

QString textAsLaidOut(const QString& text) {
    return text.size() <= kLongestWholeText ? collapseLineFeedRuns(text) : text;
}

std::vector<TextPiece> piecesFor(qsizetype length) {
    std::vector<TextPiece> pieces;
    if (length <= kLongestWholeText) {
        pieces.push_back({0, length});
        return pieces;
    }
    // Rounds up: 32767 characters give two pieces, 30000 and 2767 long.
    const qsizetype count = (length + kPieceSize - 1) / kPieceSize;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype start = i * kPieceSize;
        pieces.push_back({start, std::min(kPieceSize, length - start)});
    }
    return pieces;
}

QString makePage(const QString& body, const QString& spaces, int number) {
    const QString num = QString::number(number);
    QString page;
    page.reserve(body.size() + spaces.size() + num.size() + 6);
    page += kLineBreak;
    page += body;
    page += kLineBreak;
    page += kLineBreak;
    page += spaces;
    page += num;
    return page;
}

int linesPerPageFor(double boxHeight, double lineHeight) {
    // Written as a negation so that a NaN line height is caught here too.
    if (!(lineHeight > 0) || !std::isfinite(boxHeight)) return kSmallestLineBudget;
    // A box 600 high with lines of 20 gives 30 - 4 = 26.
    const long long lines = roundHalfEven(boxHeight / lineHeight) - kLinesKeptFree;
    return static_cast<int>(std::clamp<long long>(lines, kSmallestLineBudget, 1 << 20));
}

void BookmarkSearch::pageMade(int pageCount, qsizetype pageLength, qsizetype textLength) {
    if (m_page != 0 || !m_target.isSet()) return;
    // A count is reached when the total equals it, but an offset needs a larger total: a first
    // page holding 100 characters covers offsets 0 to 99, so offset 100 is on the next page.
    const bool reached = m_target.count > 0 ? (m_total += pageLength) >= m_target.count
                                            : (m_total += textLength) > m_target.textPosition;
    // Left-hand pages have odd numbers, so page 4 gives 3.
    if (reached) m_page = (pageCount % 2 == 1) ? pageCount : pageCount - 1;
}

void BookmarkSearch::layoutEnded(int pageCount) {
    if (m_page != 0 || !m_target.isSet() || pageCount <= 0) return;
    m_page = (pageCount % 2 == 1) ? pageCount : pageCount - 1;
}

void PageLayoutEngine::makeRoomForPage() {
    const size_t pages = m_pages.size();
    // A first stretch of the text is too little to tell (a title page holds few characters): the
    // store doubles until then, and is planned for the whole text once it is passed.
    constexpr qsizetype kTextToTell = 65536;
    const bool told = m_storedText > 0 && m_storedText >= std::min(kTextToTell, m_textLength);
    if (pages < m_pages.capacity() && (m_planned || !told)) return;
    size_t room = pages < m_pages.capacity() ? m_pages.capacity() : std::max<size_t>(2 * pages, 16);
    if (told) {
        // The pages the whole text makes at the rate of those so far, a quarter more for a text
        // whose rest is more closely set; never more than one page per character.
        m_planned = true;
        const double rate = double(pages) / double(m_storedText);
        const double expected = std::min(rate * double(m_textLength) * 1.25, double(m_textLength)) + 16;
        room = std::max(room, size_t(expected));
    }
    m_pages.reserve(room);
}

void PageLayoutEngine::storePage(QString page, qsizetype textLength) {
    const qsizetype length = page.size();
    const auto index = static_cast<size_t>(m_pageCount);
    if (m_pages.size() <= index) {
        makeRoomForPage();
        m_pages.resize(index + 1);
    }
    m_pages[index] = std::move(page);
    ++m_pageCount;
    m_storedText += textLength;
    m_search.pageMade(m_pageCount, length, textLength);
}

void PageLayoutEngine::GetAndRemoveLines(int pageNumber, int takeLines, const QString& spaceString) {
    const qsizetype k = m_box.lineStart(takeLines - 1);
    // The page makePage makes, its body taken straight out of the box into it.
    const QString number = QString::number(pageNumber + 1);
    QString page;
    page.reserve(k + spaceString.size() + number.size() + 6);
    page += kLineBreak;
    m_box.takeFrontInto(k, page);
    page += kLineBreak;
    page += kLineBreak;
    page += spaceString;
    page += number;
    storePage(std::move(page), k);
}

bool PageLayoutEngine::cutPages(int linesPerPage, const QString& spaces, PageLayoutHooks& hooks) {
    while (m_box.hasMoreLinesThan(linesPerPage)) {
        // Read before the cut, because storing the page may set the target and the hook reports
        // the earlier value.
        const int target = m_search.targetPage();
        GetAndRemoveLines(m_pageCount, linesPerPage, spaces);
        hooks.pageMade(m_pageCount, target);
        // The page is already stored and counted when a stop is asked for.
        if (!hooks.letEventsRun()) return false;
    }
    return true;
}

bool PageLayoutEngine::run(QString& text, int linesPerPage, const QString& spaces, const PageTarget& target,
                           PageLayoutHooks& hooks) {
    linesPerPage = std::max(linesPerPage, kSmallestLineBudget);
    m_search = BookmarkSearch(target);
    m_pageCount = 0;
    // Earlier pages are dropped rather than kept beyond the new count: nothing reads them. Millions
    // of them (a book of a gigabyte) take long to free: that is done in the background.
    releaseInBackground(m_pages);
    m_box.clear();

    text = textAsLaidOut(text);
    m_textLength = text.size();
    m_storedText = 0;
    m_planned = false;
    for (const TextPiece& piece : piecesFor(text.size())) {
        m_box.append(piece.start == 0 && piece.length == text.size() ? text
                                                                     : text.mid(piece.start, piece.length));
        if (!hooks.letEventsRun()) return false;
        if (!cutPages(linesPerPage, spaces, hooks)) return false;
    }

    // The closing page: what is left, padded until the box would show more lines than the budget.
    const qsizetype rest = m_box.text().size();
    m_box.append(kLineBreak);
    while (m_box.lineCount() < linesPerPage + 1) m_box.append(kLineBreak);
    QString last = m_box.takeFront(m_box.text().size());
    last += kLineBreak;
    last += kLineBreak;
    last += spaces;
    last += QString::number(m_pageCount + 1);
    storePage(std::move(last), rest);
    m_search.layoutEnded(m_pageCount);
    return true;
}

}  // namespace tomelet
