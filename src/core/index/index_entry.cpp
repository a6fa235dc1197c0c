/*
 * Builds, takes apart and orders the lines of the index list. An entry is text only, so its word
 * and pages are found again by searching for the last separator, and the functions that write
 * entries and those that read them must agree on it. Everything that sorts, inserts or merges
 * compares through the same collation order, and the binary search and the merge work only on
 * lists already sorted by it.
 */
#include "core/index/index_entry.h"

#include <QLocale>
#include <algorithm>
#include <iterator>

#include "core/shelf/book_prf_file.h"
#include "core/shelf/pref_lines.h"
#include "core/shell/files.h"

namespace tomelet {

namespace {
// What stands between the word and its pages.
const QString kWordPagesSeparator = QStringLiteral(" - ");
}  // namespace

// Each turn of the loop writes one run and moves on to the page after it: {1, 2, 4} first gives
// "1-2" with last = 1, then "4". A page listed twice would break a run, since only a step of
// exactly one extends it.
QString pageReferences(const std::vector<int>& pages) {
    QString out;
    for (size_t i = 0; i < pages.size();) {
        size_t last = i;
        while (last + 1 < pages.size() && pages[last + 1] == pages[last] + 1) ++last;
        if (!out.isEmpty()) out += QStringLiteral(", ");
        out += QString::number(pages[i]);
        if (last > i) out += u'-' + QString::number(pages[last]);
        i = last + 1;
    }
    return out;
}

// An empty result is what marks a word as found nowhere; the index update relies on it to drop the
// entry.
QString indexEntry(const QString& word, const std::vector<int>& pages) {
    if (pages.empty()) return QString();
    return word + kWordPagesSeparator + pageReferences(pages);
}

// The blank at the end belongs to the separator: were it trimmed, entryWord would find no word in
// the entry.
QString unnumberedEntry(const QString& word) { return word + kWordPagesSeparator; }

QString entryWord(const QString& entry) {
    const qsizetype at = entry.lastIndexOf(kWordPagesSeparator);
    return at < 0 ? QString() : trimBlanks(entry.left(at));
}

std::vector<int> entryPageList(const QString& entry) {
    std::vector<int> pages;
    const qsizetype at = entry.lastIndexOf(kWordPagesSeparator);
    if (at < 0) return pages;
    const QString references = entry.mid(at + kWordPagesSeparator.size());
    for (const QString& reference : references.split(QStringLiteral(", "))) {
        qsizetype digits = 0;
        while (digits < reference.size() && reference[digits] >= u'0' && reference[digits] <= u'9') ++digits;
        bool ok = false;
        // In "12-14" the digits stop at the hyphen, so 12 is read. An entry without pages yet
        // yields one empty reference, whose conversion fails, and so adds nothing.
        const int page = reference.left(digits).toInt(&ok);
        if (ok) pages.push_back(page);
    }
    return pages;
}

int spreadPageFor(int page, int pageCount) {
    if (page < 1 || page > pageCount) return 0;
    // Spreads start on odd pages: 7 and 8 both give 7.
    return page % 2 == 1 ? page : page - 1;
}

namespace {
QLocale collationLocale() {
    const QLocale locale = QLocale().collation();
    // English sorts by the language-neutral order unchanged.
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}
}  // namespace

// The default locale is read here, once per object, so a later change of it affects only orders
// made afterwards.
EntryOrder::EntryOrder() : m_collator(collationLocale()) {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

qsizetype sortedPlace(const QStringList& entries, const QString& entry) {
    const EntryOrder order;
    // The list must be sorted under the current collation, or the place found means nothing. An
    // empty list gives 0.
    const auto at =
        std::upper_bound(entries.begin(), entries.end(), entry,
                         [&order](const QString& a, const QString& b) { return order.before(a, b); });
    return at - entries.begin();
}

QStringList withEntry(QStringList entries, const QString& entry) {
    entries.insert(sortedPlace(entries, entry), entry);
    return entries;
}

QStringList sortedEntries(const QStringList& entries) {
    const EntryOrder order;
    const auto before = [&order](const QString& a, const QString& b) { return order.before(a, b); };
    // Entries read back from the preference file are in order already: one look at each.
    if (std::is_sorted(entries.begin(), entries.end(), before)) return entries;
    QStringList sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), before);
    return sorted;
}

QStringList withEntries(const QStringList& sorted, const QStringList& added) {
    if (added.isEmpty()) return sorted;
    // Merging needs both sides sorted; the stable sort keeps equal additions in the order they
    // were given.
    const QStringList addedSorted = sortedEntries(added);
    const EntryOrder order;
    QStringList merged;
    merged.reserve(sorted.size() + added.size());
    // An added entry goes after the listed ones equal to it, as withEntry puts it.
    std::merge(sorted.begin(), sorted.end(), addedSorted.begin(), addedSorted.end(),
               std::back_inserter(merged),
               [&order](const QString& a, const QString& b) { return order.before(a, b); });
    return merged;
}

// Equality here is by case folding, not by collation, so the list is walked from its start instead
// of being searched by halves. An entry without a separator has an empty word and matches an empty
// `word`.
std::optional<qsizetype> listedWordPosition(const QStringList& entries, const QString& word) {
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entryWord(entries[i]).compare(word, Qt::CaseInsensitive) == 0) return i;
    return std::nullopt;
}

QStringList storedWords(const QStringList& entries) {
    QStringList words;
    words.reserve(entries.size());
    // An entry without a word still adds an empty string, so that positions in the result match
    // those in `entries`, as IndexUpdate needs.
    for (const QString& entry : entries) words.append(entryWord(entry));
    return words;
}

// Line breaks must become blanks before the trimming, or a break at either end would leave a blank
// there.
QString indexWordOf(const QString& answer) { return trimBlanks(oneLine(answer)); }

bool canIndexWord(const QString& word) { return canStoreIndexWord(trimBlanks(oneLine(word))); }

QString notFoundMessage(const QString& word) {
    return u'\'' + word + QStringLiteral("' is not found in the current book.");
}

}  // namespace tomelet
