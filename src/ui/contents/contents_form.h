#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <vector>

#include "ui/contents/chapter_places.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace tomelet {

class OpenBook;

// The open book's chapters, each with the page it starts on in the current layout, the chapter on
// display marked. Enter or a double click asks for the chapter's spread. A window beside the main
// one that stays open as the book is read; it follows every new layout.
class ContentsForm : public QDialog {
    Q_OBJECT
public:
    // `storeDir`: where the chapters of converted books are kept (chapterStoreDir()).
    ContentsForm(const OpenBook& book, const QString& storeDir, QWidget* parent = nullptr);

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

    const OpenBook& m_book;
    QString m_storeDir;
    QString m_textPath;
    bool m_stale = true;  // the chapters are those of another text
    QList<BookChapter> m_chapters;
    std::vector<int> m_pages;
    int m_shown = -1;
    QLabel* m_heading = nullptr;
    QLabel* m_none = nullptr;
    QTreeWidget* m_list = nullptr;
};

}  // namespace tomelet
