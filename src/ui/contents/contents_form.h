#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

#include "ui/contents/chapter_places.h"

class QCheckBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace tomelet {

class OpenBook;
class ReaderOptions;

// The open book's chapters, each with the page it starts on in the current layout, the chapter on
// display marked. Enter or a double click asks for the chapter's spread. A window beside the main
// one that stays open as the book is read; it follows every new layout. With "Name the chapter in
// the status line" on (kept in the reader's settings), a spread of another chapter has the chapter's
// title told to the status line, whether the list is shown or not.
class ContentsForm : public QDialog {
    Q_OBJECT
public:
    // `storeDir`: where the chapters of converted books are kept (chapterStoreDir()).
    ContentsForm(const OpenBook& book, const QString& storeDir, ReaderOptions& options,
                 QWidget* parent = nullptr);

    // Where the chapter's title goes for the status line.
    void setTell(std::function<void(const QString&)> tell) { m_tell = std::move(tell); }
    QCheckBox* nameChapterBox() const { return m_nameChapter; }

    // The book whose text file is `textPath` is being laid out: its chapters are found anew.
    void setBookFile(const QString& textPath);
    // No book is open.
    void bookClosed();
    // Shows the list (found now when the book's text has changed), the chapter on display current.
    void showContents();

    // What the list holds: titles and pages (0: not laid out yet), as shown.
    const QList<BookChapter>& chapters() const { return m_chapters; }
    const std::vector<int>& chapterPages() const { return m_pages; }
    // The chapter marked as on display, -1 for none.
    int chapterShown() const { return m_shown; }

signals:
    // The spread that holds page `page` is asked for.
    void pageAsked(int page);

private:
    void findChapters();
    void placeChapters();
    void markShown(int leftPage);
    void choose(QTreeWidgetItem* item);
    bool namesChapters() const;
    void spreadShown(int leftPage);
    void nameChapterShown();

    const OpenBook& m_book;
    ReaderOptions& m_options;
    std::function<void(const QString&)> m_tell;
    // The chapter last named in the status line, -1 for none.
    int m_named = -1;
    QString m_storeDir;
    QString m_textPath;
    bool m_stale = true;  // the chapters are those of another text
    QList<BookChapter> m_chapters;
    std::vector<int> m_pages;
    int m_shown = -1;
    QLabel* m_heading = nullptr;
    QLabel* m_none = nullptr;
    QTreeWidget* m_list = nullptr;
    QCheckBox* m_nameChapter = nullptr;
};

}  // namespace tomelet
