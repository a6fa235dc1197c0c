/*
 * Sets up a program directory with a shelf of generated books and works the bookshelf and summary
 * forms by mouse clicks. Book number i gets a text file, a preference file BKi.PRF and an entry in
 * Book.prf, tied together by path and file name. The clicking helpers make their FormDriver before
 * the click that brings up the form, because the driver acts from inside that form's wait loop.
 */
#include "support/shelf_fixture.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "support/form_driver.h"
#include "support/toolbar_actions.h"
#include "ui/notes/summary_form.h"
#include "ui/shelf/book_list_form.h"
#include "ui/shell/book_main_parts.h"

namespace tomelet::testing {

QByteArray crlf(const QStringList& lines) {
    QByteArray out;
    for (const QString& l : lines) out += l.toUtf8() + "\r\n";
    return out;
}

QStringList bookPrfLines(const QString& title, const QString& path, const QString& prfName,
                         const QString& bookmarkLine, const QStringList& notes,
                         const QStringList& indexWords) {
    return QStringList{
               "Title = " + title,   "Author = ",       "Path = " + path, "Preference File = " + prfName,
               "Font = DejaVu Sans", "FontSize = 8.25", bookmarkLine,     "Notes:"} +
           notes + QStringList{"Notes End:", "Index words:"} + indexWords + QStringList{"Index End:"};
}

ShelfFixture::ShelfFixture(std::initializer_list<Book> shelved) : books(shelved) {
    // Opening a file for writing does not create its folder, so this comes before the first
    // writeBook().
    QDir(dir.path()).mkdir("books");
    for (size_t i = 0; i < books.size(); ++i) {
        writeBook(books[i].file, books[i].lines);
        const QString name = QStringLiteral("BK%1.PRF").arg(i);
        // The preference file gets the trimmed title, while entryLine() keeps the spaces around
        // it.
        dir.write(name, crlf(bookPrfLines(books[i].title.trimmed(), bookPath(int(i)), name)));
    }
    dir.write("Book.prf", crlf(bookListLines()));
}

void ShelfFixture::writeBook(const QString& file, int lines) const {
    QString text;
    for (int i = 0; i < lines; ++i) text += QStringLiteral("line %1 of %2\r\n").arg(i).arg(file);
    dir.write("books/" + file, text.toUtf8());
}

QString ShelfFixture::entryLine(int i) const {
    return bookPath(i) + QStringLiteral("-792ff-BK%1.PRF-792ff-").arg(i) +
           books[static_cast<size_t>(i)].title;
}

QStringList ShelfFixture::bookListLines() const {
    QStringList lines = kHeader;
    for (size_t i = 0; i < books.size(); ++i) lines << entryLine(int(i));
    return lines << "End of book list." << kStray;
}

void clickListRow(BookListForm& form, int row, bool twice) {
    QListWidget* list = form.bookList();
    const QPoint at = list->visualItemRect(list->item(row)).center();
    // visualItemRect() is in viewport coordinates, so the click goes to the viewport, not to the
    // list widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void onShelf(BookMain& main, const std::function<void(BookListForm&)>& act, std::source_location made) {
    // The driver's destructor, run on return, fails the test at the caller's line if the shelf
    // never showed.
    FormDriver<BookListForm> driver(parts(main).bookListForm(), act, IfNeverShown::Fail, made);
    clickToolbar(main, "open");
}

bool onSummary(BookListForm& shelf, SummaryForm& form, int row, const std::function<void(SummaryForm&)>& act,
               IfNeverShown ifNeverShown, std::source_location made) {
    FormDriver<SummaryForm> driver(form, act, ifNeverShown, made);
    clickListRow(shelf, row);
    QTest::mouseClick(shelf.titleButton(1), Qt::LeftButton);
    // With IfNeverShown::Allow, false is the only sign that the summary stayed away; with Fail,
    // the driver's destructor reports it too.
    return driver.acted();
}

}  // namespace tomelet::testing
