#include "core/pages/page_places.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <algorithm>

#include "core/pages/threaded_page_layout.h"

namespace tomelet {

qint64 bookmarkTotal(const std::vector<QString>& pages, qint64 currentPage) {
    const qint64 last = std::min<qint64>(currentPage, static_cast<qint64>(pages.size()));
    qint64 total = 0;
    for (qint64 p = 0; p < last; ++p) total += pages[static_cast<size_t>(p)].size();
    return total;
}

namespace {

qsizetype digitsOf(qint64 number) { return QString::number(number).size(); }

// The length of the text that page `number` (counted from 1) holds, a page made while the text lasted:
// its string is CR LF, the text, CR LF CR LF, the blanks and the number.
qsizetype textLengthOfPage(const QString& page, int number) {
    qsizetype end = page.size() - digitsOf(number);
    while (end > 0 && page[end - 1] == u' ') --end;
    return std::max<qsizetype>(0, end - 4 - 2);
}

}  // namespace

namespace {

// The page of `pages` on which `count` characters of page text are reached, with where its text lies.
struct PageOfCount {
    size_t index = 0;      // the page (from 0); pages.size() when the count lies beyond them
    qint64 before = 0;     // the page characters of the pages before it
    qsizetype start = 0;   // where its text begins in the text laid out
    qsizetype lead = 0;    // the characters before its text in its string (its leading line break)
    qsizetype length = 0;  // the characters of its text, at most its string's length
};

// The count must be above 0. `closed` says whether the last of `pages` is the closing page, which holds
// the rest of the text laid out with no leading line break.
PageOfCount pageOfCount(const std::vector<QString>& pages, qint64 count, qsizetype textLength, bool closed) {
    PageOfCount at;
    for (; at.index < pages.size(); ++at.index) {
        const QString& page = pages[at.index];
        const bool closing = closed && at.index + 1 == pages.size();
        at.lead = closing ? 0 : 2;
        at.length = closing ? std::clamp<qsizetype>(textLength - at.start, 0, page.size())
                            : textLengthOfPage(page, static_cast<int>(at.index) + 1);
        if (at.before + page.size() >= count) return at;
        at.before += page.size();
        at.start += at.length;
    }
    return at;
}

}  // namespace

qsizetype textPositionOfPageCount(const std::vector<QString>& pages, qint64 count, qsizetype textLength,
                                  bool closed) {
    if (count <= 0) return -1;
    const PageOfCount page = pageOfCount(pages, count, textLength, closed);
    if (page.index == pages.size()) return textLength;
    if (page.length == 0) return std::min(page.start, textLength);
    // The count's last character is character `count - before - 1` of this page's string.
    const qsizetype inText = std::clamp<qsizetype>(count - page.before - 1 - page.lead, 0, page.length - 1);
    return std::min(page.start + inText, textLength);
}

qsizetype textStartOfPageCount(const std::vector<QString>& pages, qint64 count, qsizetype textLength,
                               bool closed) {
    if (count <= 0) return -1;
    const PageOfCount page = pageOfCount(pages, count, textLength, closed);
    if (page.index == pages.size()) return textLength;
    // The page's body is the text laid out from `start` on: its first word is found there.
    const QString& string = pages[page.index];
    qsizetype skip = 0;
    while (skip < page.length && string[page.lead + skip].isSpace()) ++skip;
    if (skip == page.length) skip = 0;
    return std::min(page.start + skip, textLength);
}

PagePlace pagePlaceOf(qint64 count, const std::vector<QString>& pages, const LaidOutText& laidOut) {
    PagePlace place;
    if (count <= 0) return place;
    place.count = count;
    place.joined = laidOut.joined;
    place.hyphenated = laidOut.hyphenated;
    place.textPosition = laidOut.ownOffset(textStartOfPageCount(pages, count, laidOut.length));
    return place;
}

QByteArray textDigestOf(const QString& text) {
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(text.constData()),
                                                   text.size() * qsizetype(sizeof(QChar))),
                                    QCryptographicHash::Sha256)
        .toHex();
}

QString wordsAt(const QString& text, qsizetype position) {
    constexpr int kWords = 8;
    constexpr qsizetype kLongest = kPlaceWordsLength;
    QStringList words;
    qsizetype length = 0;
    qsizetype at = std::clamp<qsizetype>(position, 0, text.size());
    while (words.size() < kWords) {
        while (at < text.size() && text[at].isSpace()) ++at;
        qsizetype end = at;
        while (end < text.size() && !text[end].isSpace()) ++end;
        if (end == at) break;
        const qsizetype room = kLongest - length - (words.isEmpty() ? 0 : 1);
        if (room <= 0) break;
        // A first word longer than the room is cut; a later one ends the run.
        if (end - at > room && !words.isEmpty()) break;
        words.append(text.mid(at, std::min(end - at, room)));
        length += words.back().size() + (words.size() > 1 ? 1 : 0);
        at = end;
    }
    return words.join(u' ');
}

qsizetype findWords(const QString& text, const QString& words, qsizetype near) {
    const QStringList parts = words.split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return -1;
    QStringList escaped;
    for (const QString& part : parts) escaped.append(QRegularExpression::escape(part));
    // Whole words, as wordsAt took them: "the end" is not found in "the endless", nor "ord" in "word".
    // Only a single word cut at the length wordsAt keeps may run on.
    const bool cut = parts.size() == 1 && parts.front().size() >= kPlaceWordsLength;
    const QRegularExpression pattern(QStringLiteral("(?<!\\S)") + escaped.join(QStringLiteral("\\s+")) +
                                         (cut ? QString() : QStringLiteral("(?!\\S)")),
                                     QRegularExpression::UseUnicodePropertiesOption);
    qsizetype best = -1;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        if (best < 0 || std::abs(at - near) < std::abs(best - near))
            best = at;
        else if (at > near)
            break;  // later ones are farther still
    }
    return best;
}

PagePlace withTextOf(PagePlace place, const QString& text) {
    place.textSize = text.size();
    place.textDigest = textDigestOf(text);
    place.words = place.textPosition >= 0 ? wordsAt(text, place.textPosition) : QString();
    return place;
}

bool isTextOf(const PagePlace& place, const QString& text) {
    if (place.textSize < 0 || place.textDigest.isEmpty()) return true;
    return place.textSize == text.size() && place.textDigest == textDigestOf(text);
}

bool isModeOf(const PagePlace& place, const LaidOutText& laidOut) {
    return place.joined == laidOut.joined && place.hyphenated == laidOut.hyphenated;
}

std::optional<PageTarget> pageTargetFor(const PagePlace& place, const LaidOutText& laidOut, bool byText) {
    if (place.count <= 0) return PageTarget();
    if (isModeOf(place, laidOut) && !(byText && place.textPosition >= 0))
        return PageTarget::ofCount(place.count);
    if (place.textPosition < 0) return std::nullopt;
    const qsizetype position = laidOut.laidOutOffset(place.textPosition);
    return PageTarget::ofTextPosition(std::clamp<qsizetype>(position, 0, laidOut.length));
}

qsizetype textPositionByLayout(LineBox& box, QString text, int linesPerPage, const QString& spaces,
                               qint64 count, PageLayoutHooks& hooks) {
    if (count <= 0) return -1;
    // Lets the layout go on until the page that reaches the count exists.
    class UntilReached : public PageLayoutHooks {
    public:
        UntilReached(PageLayoutHooks& hooks, const std::vector<QString>& pages, qint64 count)
            : m_hooks(hooks), m_pages(pages), m_count(count) {}
        void pageMade(int, int) override { m_total += m_pages.back().size(); }
        bool letEventsRun() override {
            if (m_total >= m_count) {
                reached = true;
                return false;
            }
            return m_hooks.letEventsRun();
        }
        bool reached = false;

    private:
        PageLayoutHooks& m_hooks;
        const std::vector<QString>& m_pages;
        qint64 m_count;
        qint64 m_total = 0;
    };
    std::vector<QString> pages;
    int pageCount = 0;
    ThreadedPageLayoutEngine engine(box, pages, pageCount);
    UntilReached until(hooks, pages, count);
    const bool finished = engine.run(text, linesPerPage, spaces, PageTarget(), until);
    if (!finished && !until.reached) return -1;
    return textStartOfPageCount(pages, count, text.size(), finished);
}

}  // namespace tomelet
