/*
 * Builds a book whose text depends only on the paragraph number, so the same count gives the same
 * book, apart from what `after` adds. Words are laid into lines one at a time, and the name is put
 * in once the line has a fitting length.
 */
#include "support/wrapped_book.h"

namespace tomelet::testing {

QString wrappedBook(int paragraphs, const std::function<void(int paragraph, QStringList& lines)>& after) {
    static const QStringList words = QString(
                                         "the old prince walked to the window and looked out at the "
                                         "snow that lay on the road to the village beyond the river")
                                         .split(u' ');
    QStringList lines;
    for (int p = 0; p < paragraphs; ++p) {
        QString line;
        // From 30 to 89 words: paragraph 8 has 30 + 56 = 86, paragraph 9 has 30 + 63 % 60 = 33.
        const int length = 30 + (p * 7) % 60;
        bool named = false;
        for (int w = 0; w < length; ++w) {
            const QString word = words[(w * 3 + p) % words.size()];
            if (line.size() + 1 + word.size() > 64) {
                lines << line;
                line.clear();
            }
            line += (line.isEmpty() ? "" : " ") + word;
            if (named || w < length / 3) continue;
            if (p % 7 == 0 && line.size() < 40) {
                line += " Prince Andrew";
                named = true;
            } else if (p % 7 != 0 && line.size() >= 50 && line.size() < 57) {
                lines << line + " Prince";
                line = "Andrew";
                named = true;
            }
        }
        lines << line;
        if (after) after(p, lines);
        lines << "";
    }
    return lines.join("\r\n");
}

}  // namespace tomelet::testing
