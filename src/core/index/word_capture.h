#pragma once

#include <QString>

namespace tomelet {

// The index word proposed for the text a double-click selected on a page: soft hyphens dropped, blanks
// trimmed at both ends, then every character at the end that is neither a letter nor a digit (of any script;
// an accent that combines with the letter before it stays) dropped, so "word," "1812." "said:" and "end”."
// lose their punctuation. Characters at the start stay: a leading quotation mark is kept. Empty when nothing
// is left (a double-click on punctuation or empty space).
QString capturedWord(const QString& selection);

}  // namespace tomelet
