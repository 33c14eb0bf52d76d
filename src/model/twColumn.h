#pragma once

#include <QString>

// One column of a table or outline: its identifier is the record's column key, the title is the
// header text, and hidden columns stay out of the table and outline exports.
struct twColumn {
    QString identifier;
    QString title;
    bool hidden = false;
};
