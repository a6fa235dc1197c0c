#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <vector>

// Joining the wrapped lines of a hard-wrapped text into paragraphs, for the option "Join wrapped
// lines". Most long plain texts break their lines every 60 to 80 columns, a paragraph ending at an
// empty line, an indented line or a short one; on pages narrower than that wrap the lines fall into
// long and short ones. Joined, a paragraph is one line of the page text and the pages wrap it.
//
// The rule, fixed on the books of the shared corpus (docs/joined-lines.md shows what each keeps):
//
// - Widths are counted in columns: an East Asian wide or fullwidth character (an ideograph, kana,
//   Hangul, CJK punctuation, a fullwidth form) takes two, every other character one; the blanks at a
//   line's end do not count.
// - A text wrapped by a program that counted bytes of UTF-8 (lines beyond ASCII are common, 1 in 20,
//   and next to none is wider in bytes than W in columns) has its widths counted in bytes instead.
// - The usual width W is the width that 99 in 100 of the lines that hold text do not exceed. A text is
//   hard-wrapped when at least 8 lines hold text, W is 30 to 200 columns, and at least half of those
//   lines are 7/10 of W wide or wider. Any other text is left as it is.
// - The usual indent is the indent (leading blanks, tabs, ideographic spaces, in columns) most lines
//   that hold text start with: 0 for a plain text, 6 for a markup book whose lines were indented.
// - The line break after a line is kept (the line ends a paragraph) when
//   1. the line or the next one holds no text (an empty line between paragraphs);
//   2. the next line is indented more than the usual indent (a paragraph's first line, a verse, a
//      quoted letter);
//   3. the line or the next one is a rule: three or more characters, none a letter or digit
//      ("-----", "* * *");
//   4. the line or the next one holds an ideographic space after its first character (a heading of a
//      CJK text: chapter number, U+3000, title);
//   5. the line is narrower than 3/5 of W (a paragraph's last line, a heading, a list);
//   6. only in a text whose paragraphs are not marked (fewer than 1 in 20 line breaks is kept by rule
//      1 or 2, as in a converted markup book, whose empty lines the conversion drops): the line ends a
//      sentence (. ! ? … or their CJK forms, closing quotes or brackets after them; not ; or :) and
//      the next line's first word would have fitted on it within W (unless that line opens with a
//      lowercase letter: no paragraph does), or a closing quote follows the sentence's end and the
//      next line opens with a quote, or the next line opens with a dash (a speech, as French and
//      Spanish set one), or the text was wrapped in bytes (below), no closing quote follows the
//      sentence's end and the next line does not open with a lowercase letter (such a wrap does not
//      break after a full stop inside a paragraph, taking it for an abbreviation's);
//   7. the next line is a heading after a full line: a short line (rule 5's width) that is a number
//      or Roman numeral alone after a sentence's end, a Chinese chapter's number ("第三回"), or
//      capitals that end in no punctuation of running text after a line that holds lowercase and
//      does not end in a comma or the like ("CHAPTER XXII"); or the next line is a numbered item
//      ("2. Andersen") after a sentence's end or another item.
// - Every other line break is joined: the blanks at the end of the line, the line break and the
//   leading blanks of the next line become one blank, or nothing when the line ends or the next one
//   starts with a CJK character (ideograph, kana, CJK punctuation, fullwidth form: no blanks between
//   words in Chinese or Japanese), or when the line ends in a hyphen or dash (or a run of them) right
//   after its last word ("well-" "known", "Nicholas—" "don't"); a dash after a blank keeps the blank
//   ("in ——" "Street").
// A line break is CR LF, LF or CR.
//
// Everything here takes time linear in the length of the text.

namespace tomelet {

// What the joining finds out about a text's lines.
struct LineWrapping {
    bool hardWrapped = false;
    qsizetype textLines = 0;     // lines that hold text
    int usualWidth = 0;          // W, in columns (or in bytes, with widthsInBytes)
    bool widthsInBytes = false;  // the text was wrapped counting bytes of UTF-8, not characters
    int usualIndent = 0;         // in columns
    bool paragraphsMarked = false;
};

LineWrapping lineWrappingOf(QStringView text);

// Offsets between a text and the text its joining made (the joined text). Both directions keep the
// order of offsets; an offset inside what a join removed goes to the join's blank (or to where it
// would stand), and an offset of a join's blank goes back to the start of what it replaced.
class LineJoinMap {
public:
    // One join: the `removed` characters at `original` (line end blanks, line break, indent) became
    // the `inserted` (0 or 1) characters at `joined`.
    struct Join {
        qsizetype original = 0;
        qsizetype joined = 0;
        qsizetype removed = 0;
        qsizetype inserted = 0;
    };

    LineJoinMap() = default;
    explicit LineJoinMap(std::vector<Join> joins) : m_joins(std::move(joins)) {}

    bool isIdentity() const { return m_joins.empty(); }
    const std::vector<Join>& joins() const { return m_joins; }

    // The offset in the joined text of offset `original` of the original text.
    qsizetype joinedOffset(qsizetype original) const;
    // The offset in the original text of offset `joined` of the joined text.
    qsizetype originalOffset(qsizetype joined) const;

private:
    std::vector<Join> m_joins;  // in order of both offsets
};

struct JoinedText {
    QString text;
    LineJoinMap map;
    LineWrapping wrapping;
    // The line breaks of a hard-wrapped text: breaks[0] those joined, breaks[r] those rule r kept.
    std::array<qsizetype, 8> breaks{};
};

// `text` with the line breaks inside its paragraphs joined, as the rule above says. A text that is not
// hard-wrapped comes back unchanged, with an identity map.
JoinedText joinWrappedLines(const QString& text);

}  // namespace tomelet
