/*
 * Cuts the text into trimmed lines that remember their offsets, then passes over them three times:
 * one pass marks the heading lines by pattern or by layout, the next strikes out dense runs, the
 * last builds titles and positions. The passes share line indexes, so the neighbours of a line can
 * still be looked at after it was marked. Positions are offsets in the text as given, not in the
 * trimmed lines.
 */
#include "core/contents/chapter_headings.h"

#include <QRegularExpression>

namespace tomelet {

namespace {

struct Line {
    QStringView text;  // without its line break, trimmed
    qsizetype position = 0;
    bool empty() const { return text.isEmpty(); }
};

// A last line without a line break is taken too, and a text ending in a break gives one more empty
// line. Even an empty text gives one line, so the result is never empty. The views point into
// `text`, which must outlive them.
std::vector<Line> splitLines(QStringView text) {
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) end = text.size();
        QStringView line = text.mid(start, end - start);
        qsizetype lead = 0;
        while (lead < line.size() && line.at(lead).isSpace()) ++lead;
        // The white space skipped in front is added to the position: for "  IV" at offset 100 the
        // line is "IV" at 102. Trimming the end also takes off a CR.
        lines.push_back({line.mid(lead).trimmed(), start + lead});
        start = end + 1;
    }
    return lines;
}

// Longest heading line taken.
constexpr qsizetype kLongestHeading = 80;
constexpr qsizetype kLongestCapitalsLine = 40;
constexpr qsizetype kLongestTitleLine = 60;

// The number must be followed by the end of the line or a separator, which keeps ordinary words
// from passing as numerals: "Part in" fails since "i" is followed by "n", while "Part I: Home"
// matches.
const QRegularExpression& namedHeading() {
    static const QRegularExpression re(
        QStringLiteral("^(?:CHAPTER|Chapter|BOOK|Book|PART|Part|VOLUME|Volume|CHAPITRE|Chapitre|LIVRE|Livre|"
                       "TOME|Tome|CAP[IÍ]TULO|Cap[ií]tulo|LIBRO|Libro|KAPITEL|Kapitel|ГЛАВА|Глава)"
                       "\\s+(?:\\d+|[IVXLCDM]+|[ivxlcdm]+|"
                       "(?i:one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|"
                       "fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|twenty|the\\s+\\w+|"
                       "first|second|third|fourth|fifth|sixth|seventh|eighth|ninth|tenth|last|"
                       "primer[oa]?|segund[oa]|tercer[oa]?|premier|première|deuxième|second|troisième))"
                       "(?:$|[\\s.:,;—–-])"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& epilogue() {
    static const QRegularExpression re(QStringLiteral(
        "^(?:(?:FIRST|SECOND|THIRD|First|Second|Third)\\s+)?(?:EPILOGUE|Epilogue|PROLOGUE|Prologue|"
        "PRÓLOGO|Prólogo|ÉPILOGUE|Épilogue|PROLOGUE)(?:$|[\\s.:,;—–-])"));
    return re;
}

const QRegularExpression& numberedChineseHeading() {
    static const QRegularExpression re(
        QStringLiteral("^第[一二三四五六七八九十百千零〇两兩0-9０-９]+[回章卷節节部篇]"));
    return re;
}

// Tests the letters only, not whether they form a proper numeral, so "IIII" passes as well.
const QRegularExpression& bareRomanNumeral() {
    static const QRegularExpression re(QStringLiteral("^[IVXLC]+\\.?$"));
    return re;
}

// Letters without case, such as Chinese ones, are not upper case and reject the line. With three
// letters needed, "II" or "1. A" is no heading by this rule, but "THE END" is.
bool isCapitalsLine(QStringView line) {
    if (line.size() > kLongestCapitalsLine) return false;
    int letters = 0;
    for (const QChar c : line) {
        if (c.isLetter()) {
            if (!c.isUpper()) return false;
            ++letters;
        } else if (!(c.isSpace() || c.isDigit() || c == u'.' || c == u',' || c == u':' || c == u'-' ||
                     c == u'\'' || c == QChar(0x2019) || c == QChar(0x2014))) {
            return false;
        }
    }
    return letters >= 3;
}

// The start and the end of the text count as empty lines.
bool standsAlone(const std::vector<Line>& lines, size_t i) {
    const bool before = i == 0 || lines[i - 1].empty();
    const bool after = i + 1 >= lines.size() || lines[i + 1].empty();
    return before && after;
}

}  // namespace

std::vector<ChapterHeading> findChapterHeadings(QStringView text) {
    const std::vector<Line> lines = splitLines(text);
    // The book proper of a Project Gutenberg text.
    size_t first = 0;
    size_t end = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text.startsWith(u"*** START OF") && first == 0) first = i + 1;
        if (lines[i].text.startsWith(u"*** END OF")) {
            end = i;
            break;
        }
    }

    std::vector<size_t> found;  // line numbers of headings
    std::vector<bool> bare;     // whether the heading is a bare numeral, which takes its title line
    for (size_t i = first; i < end; ++i) {
        const QStringView line = lines[i].text;
        if (line.isEmpty() || line.size() > kLongestHeading) continue;
        bool heading = false;
        bool isBare = false;
        if (numberedChineseHeading().match(line).hasMatch() || namedHeading().match(line).hasMatch() ||
            epilogue().match(line).hasMatch()) {
            heading = true;
        } else if (standsAlone(lines, i) && bareRomanNumeral().match(line).hasMatch()) {
            heading = true;
            isBare = true;
        } else if (standsAlone(lines, i) && isCapitalsLine(line)) {
            heading = true;
        }
        if (heading) {
            found.push_back(i);
            bare.push_back(isBare);
        }
    }

    // A table of contents: three or more heading lines, each right under the one before.
    std::vector<bool> keep(found.size(), true);
    for (size_t a = 0; a < found.size();) {
        size_t b = a + 1;
        while (b < found.size() && found[b] == found[b - 1] + 1) ++b;
        if (b - a >= 3)
            for (size_t k = a; k < b; ++k) keep[k] = false;
        a = b;
    }

    std::vector<ChapterHeading> headings;
    for (size_t k = 0; k < found.size(); ++k) {
        if (!keep[k]) continue;
        const size_t i = found[k];
        QString title = lines[i].text.toString().simplified();
        // A bare numeral takes the short line that stands alone after it as its title.
        if (bare[k] && i + 2 < end && lines[i + 1].empty() && !lines[i + 2].empty() &&
            lines[i + 2].text.size() <= kLongestTitleLine && standsAlone(lines, i + 2)) {
            // "IV" followed by "The Storm" becomes "IV. The Storm"; a point already there is not
            // doubled. The position stays that of the numeral.
            if (!title.endsWith(u'.')) title += u'.';
            title += u' ' + lines[i + 2].text.toString().simplified();
        }
        headings.push_back({title, lines[i].position});
    }
    return headings;
}

}  // namespace tomelet
