#pragma once

#include <QString>
#include <QStringView>

// The language a text is written in, as its commonest short words tell.

namespace tomelet {

// The language guessed from the commonest words of `text` alone (English, French, Spanish, German,
// Italian, Portuguese, Dutch); "" when none stands out, or when the text is mostly Chinese,
// Japanese or Korean ("zh" for those).
QString guessedLanguage(QStringView text);

}  // namespace tomelet
