#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Index entries: one line of the index list each, the word, " - ", and the pages it is on in the
// current layout, a run of consecutive pages written first-last: "whale - 3-5, 9".

namespace tomelet {

// The page references of `pages` (counted from 1, ascending): runs of consecutive pages joined by
// ", ", a run of one page as its number, a longer run as its first page, "-" and its last page.
// {3, 4, 5, 9} gives "3-5, 9", {12} gives "12", none gives "".
QString pageReferences(const std::vector<int>& pages);

// The entry for `word`, exactly as given, on `pages`: word + " - " + the page references. Empty when
// there are no pages (the word was not found).
QString indexEntry(const QString& word, const std::vector<int>& pages);

// The entry of a word whose pages are not known yet (read from a preference file): word + " - ".
QString unnumberedEntry(const QString& word);

// The word part of an entry: the text before its last " - ", blanks trimmed at both ends. The page
// references never hold " - ", so a word or phrase with "-" or " - " in it keeps all of it. Empty
// when the entry has no " - ".
QString entryWord(const QString& entry);

// The page list of an entry: for each page reference after the word part, in order, the number at
// its start (a single page, or the first page of a run). "whale - 3, 7, 12-14" gives {3, 7, 12}.
std::vector<int> entryPageList(const QString& entry);

// The left-hand page of the spread that shows `page`: the page itself when odd, the one before when
// even. 0 (show nothing) for a page below 1 or beyond `pageCount`.
int spreadPageFor(int page, int pageCount);

// The order of the index list: alphabetical as the user's language sorts (the collation of the
// default locale, QLocale()), ignoring case. Accents count as the language counts them: "Échkino"
// goes with the E's, not after "the". The C locale names no language, and its order would be that
// of the character codes: the language-neutral order of Unicode is taken then.
class EntryOrder {
public:
    EntryOrder();
    bool before(const QString& a, const QString& b) const { return m_collator.compare(a, b) < 0; }

private:
    QCollator m_collator;
};

// Where `entry` goes in the sorted list `entries`: in EntryOrder, after the entries that compare
// equal to it.
qsizetype sortedPlace(const QStringList& entries, const QString& entry);

// `entries` with `entry` inserted at its sorted place.
QStringList withEntry(QStringList entries, const QString& entry);

// `entries` in EntryOrder; entries that compare equal keep the order they are given in.
QStringList sortedEntries(const QStringList& entries);

// The sorted list `sorted` with every entry of `added` at its sorted place: the list that withEntry
// gives when it is called for each entry of `added` in turn, made in n log n instead of n squared.
QStringList withEntries(const QStringList& sorted, const QStringList& added);

// The position of the first entry whose word part equals `word` ignoring case (`word` is compared
// as given, untrimmed), or nullopt when no entry has it.
std::optional<qsizetype> listedWordPosition(const QStringList& entries, const QString& word);

// The words that are stored for `entries`: their word parts, in list order.
QStringList storedWords(const QStringList& entries);

// The word an answer of the input boxes stands for: line breaks become blanks, since the word is
// stored as one line, and the blanks at either end go, since the word is stored without them: the
// word that is looked for, compared with the listed words and stored is the same.
QString indexWordOf(const QString& answer);

// False for a word whose stored form (its word part, on one line) would read back as something
// else: a marker line of the preference file.
bool canIndexWord(const QString& word);

// The message for a word found on no page.
QString notFoundMessage(const QString& word);

}  // namespace tomelet
