#pragma once

#include <QObject>
#include <QString>
#include <array>

class QWidget;

namespace tomelet {

class ReaderShell;

// The display font: the face and size of the pages, the measuring box and the two measuring labels,
// remembered in Book.prf.
class DisplayFont : public QObject {
    Q_OBJECT
public:
    // `controls`: Page(0), Page(1), Page(2), WidthTestLabel, HeightTestLabel; Page(2) stays italic.
    DisplayFont(ReaderShell& shell, const std::array<QWidget*, 5>& controls);

    // Applies the font remembered in Book.prf, or writes a new Book.prf with the font in use.
    void SetUpPreferences();
    // Writes the font in use into Book.prf, keeping every other line.
    void SavePreferences();
    // Lets the user choose another font in the font dialog; a change is saved and lays the open book out
    // again.
    void ChangeUserFont();
    // The size of the display font, in points.
    double size() const;
    // Changes the size of the display font as the font dialog changes it: set on the five controls,
    // saved, and the open book laid out again. A size that is the one in use (as Book.prf writes it),
    // or that rounds to 0 or less, changes nothing.
    void changeSize(double size);
    // Sets the face (unless empty) and the size (unless 0) on the five controls.
    void apply(const QString& face, double size);

signals:
    // Another font was chosen while a book is open: it is to be laid out again in that font.
    void layOutAgain();

private:
    void writeNewBookList();

    ReaderShell& m_shell;
    std::array<QWidget*, 5> m_controls;
};

}  // namespace tomelet
