#pragma once

#include <QString>
#include <memory>

// One tag read by a byte scanner: its text between "<" and ">" (without the "/" of a closing or
// self-closing tag) and whether it closes. The text is held by reference: the tag keeps the string
// object it is given, so a later change to that string shows through.
class HlvnXmlTag {
public:
    void setData(std::shared_ptr<QString> data) { m_data = std::move(data); }
    // A tag holding its own new string.
    void setData(const QString &data) { m_data = std::make_shared<QString>(data); }
    // The tag text; a null QString when the tag holds none.
    QString getData() const { return m_data ? *m_data : QString(); }

    void setClosing(bool closing) { m_isClosing = closing; }
    bool isClosing() const { return m_isClosing; }

    // True when the tag text contains the given text, regardless of case. An empty text is contained
    // nowhere, and a tag without text contains nothing.
    bool contains(const QString &text) const;

    // A scanner sends this to a tag it drops; the tag goes with its last reference.
    void curlUpAndDie() {}

private:
    std::shared_ptr<QString> m_data;
    bool m_isClosing = false;
};
