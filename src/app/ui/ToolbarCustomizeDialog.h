#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QListWidget;

// Lists every item a toolbar allows, ticked when shown, in the order they would appear; the user ticks,
// drags into order, or goes back to the default set.
class ToolbarCustomizeDialog : public QDialog {
    Q_OBJECT

public:
    using LabelOf = std::function<QString(const QString &identifier)>;

    ToolbarCustomizeDialog(const QStringList &allowed, const QStringList &defaults, const QStringList &current,
                           LabelOf labelOf, QWidget *parent = nullptr);

    // The ticked items, in list order.
    QStringList chosenItems() const;
    QListWidget *itemList() const { return m_list; }

private:
    void fill(const QStringList &shown);

    QStringList m_allowed;
    QStringList m_defaults;
    LabelOf m_labelOf;
    QListWidget *m_list;
};
