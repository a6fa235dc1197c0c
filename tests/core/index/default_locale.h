#pragma once

#include <QLocale>

namespace tomelet::testing {

// Makes `locale` the default locale (the language the index sorts by) while it lives, so that a
// test of the order does not depend on the machine's settings.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_before); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

    static QLocale usEnglish() { return QLocale(QLocale::English, QLocale::UnitedStates); }

private:
    QLocale m_before;
};

}  // namespace tomelet::testing
