#pragma once

#include <QString>

// One item of an XML document read as nested records: its element name and text, the names of its
// parent and grandparent elements, and flags about them. Texts are stored as the item's own copies
// (QString copies detach on write, so later changes to the caller's string do not reach the item);
// a null QString means the field holds no text.
class HlvnDbItem {
public:
    QString getData() const { return m_data; }
    void setData(const QString &data) { m_data = data; }
    QString getGrandParentName() const { return m_grandParentName; }
    void setGrandParentName(const QString &name) { m_grandParentName = name; }
    QString getName() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString getParentName() const { return m_parentName; }
    void setParentName(const QString &name) { m_parentName = name; }

    bool isGrandParentClosed() const { return m_grandParentClosed; }
    void setGrandParentClosed(bool closed) { m_grandParentClosed = closed; }
    bool isNewParent() const { return m_newParent; }
    void setNewParent(bool newParent) { m_newParent = newParent; }
    bool isParentClosed() const { return m_parentClosed; }
    void setParentClosed(bool closed) { m_parentClosed = closed; }

private:
    QString m_data;
    bool m_grandParentClosed = false;
    QString m_grandParentName;
    QString m_name;
    bool m_newParent = false;
    bool m_parentClosed = false;
    QString m_parentName;
};
