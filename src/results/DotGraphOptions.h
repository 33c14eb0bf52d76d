#pragma once

#include <QString>

// The graph window's controls as plain values, read when the graph is exported: the level-limit check
// box and its level count, the title of the chosen item of the links pop-up ("All links" or a reduced
// choice) and the colour check box.
struct DotGraphOptions {
    bool vizLimit = false;
    int vizLevels = 0;
    QString vizClean;
    bool vizColour = false;
};
