#pragma once

#include <QString>

// Status texts of HTTP responses: the code and a short lower-case reason phrase ("200 no error",
// "404 not found"). Codes without a phrase of their own get their class's phrase.
class HttpStatusText {
public:
    static QString reasonPhrase(int code);
    // "%i %@": the code and its reason phrase.
    static QString statusText(int code);
};
