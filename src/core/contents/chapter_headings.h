#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace tomelet {

// A heading found in a book's text.
struct ChapterHeading {
    QString title;           // the heading line, its white space simplified (and its title line, see below)
    qsizetype position = 0;  // offset in the text of the heading's first character
    bool operator==(const ChapterHeading&) const = default;
};

// The chapters of a plain-text (or markup-converted) book, found by the rule written down in
// docs/chapters.md: lines that name a chapter, book, part or volume with a number, "第…回" and its
// kin, a bare Roman numeral or a short line of capitals standing between empty lines. Runs of three
// or more heading lines one under the other are a table of contents and are left out, as is what
// lies outside the "*** START OF" and "*** END OF" lines of a Project Gutenberg text.
// `text` is split at LF (a CR before it is part of the break).
std::vector<ChapterHeading> findChapterHeadings(QStringView text);

}  // namespace tomelet
