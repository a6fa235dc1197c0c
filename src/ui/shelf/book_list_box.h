#pragma once

#include <QFocusEvent>
#include <QListWidget>

namespace tomelet {

// The bookshelf's list of titles. Taking the focus makes no row current, so that the first arrow key
// chooses the first row and nothing counts as chosen before the user chooses it.
class BookListBox : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void focusInEvent(QFocusEvent* event) override {
        QListWidget::focusInEvent(event);
        if (selectedItems().isEmpty())
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
};

}  // namespace tomelet
