#pragma once

#include <QString>
#include <QVariant>

// Base of every record a table shows as a row. Tables, sorting and exports read any record through
// the column-key access below without knowing its class; the base answers every key with nothing.
class HlvnDataObject {
public:
    HlvnDataObject() = default;
    virtual ~HlvnDataObject() = default;

    HlvnDataObject(const HlvnDataObject &) = default;
    HlvnDataObject &operator=(const HlvnDataObject &) = default;

    int getID() const { return Id; }
    void setID(int value) { Id = value; }

    // Results-table filter flag.
    bool getVisible() const { return visible; }
    void setVisible(bool value) { visible = value; }

    // SEO page-store filter flag.
    bool getVisible2() const { return visible2; }
    void setVisible2(bool value) { visible2 = value; }

    // Whether the record passes a filter text; the base lets every text through.
    virtual bool contains(const QString &text) const;

    // Display text of a column key; "" for a key the record does not know.
    virtual QString getFieldByName(const QString &key) const;
    // Number of a column key; 0 for a key the record does not know.
    virtual float getFieldAsNumberByName(const QString &key) const;

    // The value a table's text sort reads for a column key: the record's accessor named "get" plus the
    // key with its first letter in upper case (or named as the key). Invalid when no accessor answers
    // the key; the base has none.
    virtual QVariant valueForKey(const QString &key) const;

    // Lets go of transient per-request state; the base holds none.
    virtual void releaseAll();

    // Whether a table sorts the column of this key as numbers (exact comparison).
    static bool isNumber(const QString &key);

protected:
    bool visible = true;
    bool visible2 = true;
    int Id = 0;
};
