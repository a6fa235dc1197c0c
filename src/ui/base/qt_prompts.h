#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/base/prompts.h"

namespace tomelet {

// The prompts as real Qt dialogs.
class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    using Prompts::message;
    MessageAnswer message(const QString& text, MessageButtons buttons, const QString& title,
                          MessageAnswer defaultButton) override;
    QString input(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFileName() override;
    void chooseFont(QString& face, double& size) override;

    // The file dialog's name filters: the five kinds of book of old, EPUB books, and all of them at
    // once, which is the filter the dialog starts with (defaultFileFilter).
    static QStringList fileFilters();
    static QString defaultFileFilter();

private:
    // The owner of the prompts when a form owns them, the main form otherwise.
    QWidget* parentWidget() const;

    QPointer<QWidget> m_parent;
};

}  // namespace tomelet
