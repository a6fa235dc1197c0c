/*
 * Finds the chapters of a book and turns their character offsets into page numbers, and those into
 * the chapter on display. chaptersOf supplies the offsets, pagesOfPositions maps them onto the
 * pages made so far, and chapterOnDisplay searches the result. Nothing is kept between calls. The
 * page list runs parallel to the offsets given, so one index means the same chapter throughout.
 */
#include "ui/contents/chapter_places.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>

#include "core/contents/chapter_headings.h"
#include "core/pages/page_places.h"

namespace tomelet {

QList<BookChapter> chaptersOf(const QString& dir, const QString& textPath, const QString& own) {
    if (!textPath.isEmpty()) {
        QFile file(textPath);
        if (file.open(QIODevice::ReadOnly)) {
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&file);
            if (std::optional<QList<BookChapter>> kept =
                    storedChapters(dir, textPath, hash.result().toHex())) {
                for (BookChapter& chapter : *kept) {
                    const qsizetype near = std::min(chapter.position, own.size());
                    const qsizetype found =
                        chapter.words.isEmpty() ? -1 : findWords(own, chapter.words, near);
                    chapter.position = found >= 0 ? found : near;
                }
                // A stored list without entries falls through to the headings, as does a file that
                // cannot be opened.
                if (!kept->isEmpty()) return *kept;
            }
        }
    }
    QList<BookChapter> chapters;
    for (const ChapterHeading& heading : findChapterHeadings(own))
        chapters.append({heading.title, 0, heading.position, QString()});
    return chapters;
}

std::vector<int> pagesOfPositions(const std::vector<QString>& pages, int pageCount,
                                  const LaidOutText& laidOut, const std::vector<qsizetype>& positions,
                                  bool closed) {
    // Where the text of each page begins in the text laid out: a page made while the text lasted is
    // CR LF, its text, CR LF CR LF, blanks and its number; the closing page holds the rest.
    const int count = std::clamp(pageCount, 0, int(pages.size()));
    std::vector<qsizetype> starts;
    starts.reserve(std::size_t(count));
    qsizetype start = 0;
    for (int p = 0; p < count; ++p) {
        starts.push_back(start);
        const QString& page = pages[std::size_t(p)];
        // For page 1 made of CR LF, 500 characters, CR LF CR LF, 30 blanks and "1", the size is
        // 537: taking off the number gives 536, the blanks 506, and the 4 + 2 line-break
        // characters 500, so page 2 starts at 500.
        qsizetype end = page.size() - QString::number(p + 1).size();
        while (end > 0 && page[end - 1] == u' ') --end;
        start += std::max<qsizetype>(0, end - 4 - 2);
    }
    std::vector<int> result;
    result.reserve(positions.size());
    for (const qsizetype position : positions) {
        const qsizetype at = laidOut.joined && laidOut.map ? laidOut.map->joinedOffset(position) : position;
        if (count == 0 || (!closed && at >= start)) {
            result.push_back(0);
            continue;
        }
        // The last page that begins at or before it.
        const auto after = std::upper_bound(starts.begin(), starts.end(), at);
        // With starts 0, 500 and 1000, offset 500 has two starts at or before it and so lies on
        // page 2.
        result.push_back(std::max(1, int(after - starts.begin())));
    }
    return result;
}

int chapterOnDisplay(const std::vector<int>& chapterPages, int leftPage, int pagesShown) {
    if (leftPage < 1) return -1;
    const int lastShown = leftPage + std::max(1, pagesShown) - 1;
    int shown = -1;
    // Page 0 means not laid out yet and is passed over.
    for (std::size_t i = 0; i < chapterPages.size(); ++i)
        if (chapterPages[i] >= 1 && chapterPages[i] <= lastShown) shown = int(i);
    return shown;
}

}  // namespace tomelet
