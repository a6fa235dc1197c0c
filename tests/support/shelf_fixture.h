#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <source_location>
#include <vector>

#include "support/form_driver.h"
#include "support/program_dir.h"

namespace tomelet {
class BookListForm;
class BookMain;
class SummaryForm;
}  // namespace tomelet

namespace tomelet::testing {

// Lines as a file the reader writes holds them: each followed by CR LF.
QByteArray crlf(const QStringList& lines);

// The lines of a book preference file.
QStringList bookPrfLines(const QString& title, const QString& path, const QString& prfName,
                         const QString& bookmarkLine = QStringLiteral("Bookmark = 0"),
                         const QStringList& notes = {}, const QStringList& indexWords = {});

// A program directory whose shelf holds the given books: book i is books/<file>, listed with BK<i>.PRF.
// Book.prf has a stray line after "End of book list.", which adding or removing a book drops.
class ShelfFixture {
public:
    struct Book {
        QString title;
        QString file;
        int lines = 400;  // the number of text lines: 400 make many pages, 5 one page
    };
    explicit ShelfFixture(std::initializer_list<Book> books);

    ProgramDir dir;
    std::vector<Book> books;
    QString bookPath(int i) const { return dir.path() + "books/" + books[static_cast<size_t>(i)].file; }
    QString entryLine(int i) const;
    // The Book.prf the shelf was made with.
    QStringList bookListLines() const;
    static inline const QStringList kHeader = {"Font = DejaVu Sans", "Font size =8.25", "Books in list:"};
    static inline const QString kStray = QStringLiteral("a line after the end");
    // Writes a book of `lines` text lines into books/.
    void writeBook(const QString& file, int lines) const;
};

// Clicks row `row` of the bookshelf's list (twice: a double-click after it).
void clickListRow(BookListForm& form, int row, bool twice = false);

// Opens the bookshelf from the toolbar and runs `act` on it once it shows; fails the test, at the
// caller's line, when it does not show.
void onShelf(BookMain& main, const std::function<void(BookListForm&)>& act,
             std::source_location made = std::source_location::current());

// From the bookshelf on screen: selects `row`, clicks "Summary Information" and runs `act` on the notes
// form once it shows. True when the form was shown; a form that does not show fails the test unless
// `ifNeverShown` allows it.
bool onSummary(BookListForm& shelf, SummaryForm& form, int row, const std::function<void(SummaryForm&)>& act,
               IfNeverShown ifNeverShown = IfNeverShown::Fail,
               std::source_location made = std::source_location::current());

}  // namespace tomelet::testing
