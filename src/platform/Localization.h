#pragma once

#include <QString>

// Texts are looked up by their English text in a named table ("Halvorn" for status texts, titles and
// labels, "Corvexa" for the work-folder path). A text that carries state is compared with the same
// lookup that produced it.
QString hsLocalized(const char *table, const QString &text);

inline QString hsHalvorn(const QString &text) { return hsLocalized("Halvorn", text); }
inline QString hsCorvexa(const QString &text) { return hsLocalized("Corvexa", text); }
