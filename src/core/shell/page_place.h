#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tomelet {

// A place in a book kept as a count of characters of page text, as a bookmark counts them (from page
// 1 up to and including the left-hand page of a spread), with what it takes to find the same text in
// pages of another layout or of another mode ("Join wrapped lines", "Hyphenate words"), and to tell whether
// the book's text is still the one the place was kept in.
struct PagePlace {
    qint64 count = 0;     // characters of page text; 0 for none
    bool joined = false;  // the pages it counts were made of the joined text
    // The offset in the book's own text (not joined) of the first word of the place's left-hand page,
    // as it was when the count was made; -1 when not known.
    qint64 textPosition = -1;
    // The book's own text when the place was kept: its length in characters and a digest of it (empty
    // when not known), and the first words of the place's left-hand page.
    qint64 textSize = -1;
    QByteArray textDigest{};
    QString words{};
    bool hyphenated = false;  // the pages it counts were made of hyphenated text

    bool operator==(const PagePlace&) const = default;
};

}  // namespace tomelet
