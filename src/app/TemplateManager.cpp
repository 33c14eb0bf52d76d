/*
 * Keeps the list of templates in the user defaults and runs the editor that changes it. The list
 * is read from the store whenever it is needed, so an operation takes a copy, changes it, writes
 * it with storeTemplates and then calls reload to refresh the view. add and editSelected fill
 * m_editor, set the current operation and emit openEditor; editPanelOK or editPanelCancel later
 * ends that operation. m_selectedRow links the table to the record being edited or deleted, and it
 * must be within the list to count as a selection.
 */
#include "TemplateManager.h"

#include "UserDefaults.h"
#include "UserInteraction.h"

namespace {

// Leaves out kLineSeparator, so a built-in template has no separator of its own until it is saved
// through the editor.
QVariantMap record(const QString &name, const QString &content, const QString &extension)
{
    return QVariantMap{{TemplateManager::kName, name},
                       {TemplateManager::kContent, content},
                       {TemplateManager::kExtension, extension}};
}

// Compares whole records, so identical duplicates go together, while a record that shares only the
// name stays.
void removeAllEqual(QVariantList &list, const QVariant &item)
{
    list.removeIf([&](const QVariant &v) { return v == item; });
}

} // namespace

QString TemplateManager::lineMarker()
{
    return QStringLiteral(u"\u21A9\uFE0E");
}

TemplateManager::TemplateManager(QObject *parent)
    : QAbstractTableModel(parent), m_defaults(UserDefaults::standard())
{
}

QString TemplateManager::htaccessContent()
{
    return QStringLiteral("redirect {status} \"{old_page}\" \"{root}{new_page}\"") + lineMarker();
}

QString TemplateManager::csvContent()
{
    return QStringLiteral("\"{old_page}\",\"{root}{new_page}\"") + lineMarker();
}

QString TemplateManager::upToDateContent(const QString &content)
{
    // The match is exact, marker included: a copy the user has changed in any way is returned as
    // it is.
    if (content == QStringLiteral("redirect {status} {old_page} {root}{new_page}") + lineMarker())
        return htaccessContent();
    if (content == QStringLiteral("{old_page},{root}{new_page}") + lineMarker())
        return csvContent();
    return content;
}

QVariantList TemplateManager::builtInTemplates()
{
    // factoryReset picks these by position, so their order matters there.
    return {record(QStringLiteral("htaccess"), htaccessContent(), QStringLiteral("txt")),
            record(QStringLiteral("csv"), csvContent(), QStringLiteral("csv"))};
}

QVariantList TemplateManager::templates() const
{
    return m_defaults.arrayForKey(kTemplatesKey);
}

void TemplateManager::awakeFromNib()
{
    // Passing this as the sender skips the question. The test is for the key itself, not for an
    // empty list.
    if (!m_defaults.objectExists(kTemplatesKey))
        factoryReset(this);
    m_currentOperation = Idle;
}

TemplateManager::PopUpItems TemplateManager::populateTemplatePopUps() const
{
    PopUpItems items;
    for (const QVariant &v : templates())
        items.titles.append(v.toMap().value(kName).toString());
    // The index is -1 both when no name is stored and when the stored name is no longer in the
    // list.
    if (m_defaults.objectExists(kSelectedTemplateKey))
        items.selectedIndex = int(items.titles.indexOf(m_defaults.stringForKey(kSelectedTemplateKey)));
    return items;
}

qsizetype TemplateManager::indexOfTemplateNamed(const QString &name) const
{
    const QVariantList list = templates();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).toMap().value(kName).toString() == name)
            return i;
    }
    return -1;
}

std::optional<QVariantMap> TemplateManager::templateWithName(const QString &name, const QVariantList &fromArray)
{
    for (const QVariant &v : fromArray) {
        const QVariantMap map = v.toMap();
        if (map.value(kName).toString() == name)
            return map;
    }
    return std::nullopt;
}

std::optional<QVariantMap> TemplateManager::selectedRecord() const
{
    const QVariantList list = templates();
    // The row comes from the window and the list from the store, so the row may be out of range by
    // now; that counts as no selection.
    if (m_selectedRow < 0 || m_selectedRow >= list.size())
        return std::nullopt;
    return list.at(m_selectedRow).toMap();
}

void TemplateManager::add(bool optionKeyDown)
{
    const std::optional<QVariantMap> selected = optionKeyDown ? selectedRecord() : std::nullopt;
    // The name is cleared, so a copy has to be named before editPanelOK accepts it. With the
    // option key down but no row selected, the blank editor below is used.
    if (selected) {
        // Prefill from the selected template; a key it lacks keeps the field's previous text.
        m_editor.name.clear();
        if (selected->contains(kExtension))
            m_editor.extension = selected->value(kExtension).toString();
        if (selected->contains(kContent))
            m_editor.content = selected->value(kContent).toString();
    } else {
        m_editor = Editor{QString(), QStringLiteral("txt"), QString()};
    }
    // Set before the signal, so that a directly connected slot already sees the new operation.
    m_currentOperation = Adding;
    emit openEditor();
}

void TemplateManager::editSelected()
{
    const std::optional<QVariantMap> selected = selectedRecord();
    if (!selected) {
        UserInteraction::beep();
        return;
    }
    if (selected->contains(kName))
        m_editor.name = selected->value(kName).toString();
    if (selected->contains(kExtension))
        m_editor.extension = selected->value(kExtension).toString();
    if (selected->contains(kContent))
        m_editor.content = selected->value(kContent).toString();
    // Editor has no field for the separator. It travels through the user default instead, and
    // editPanelOK reads it back from there into the saved record. A template without one leaves
    // the current setting alone.
    if (selected->contains(kLineSeparator)) {
        m_defaults.setObject(selected->value(kLineSeparator), kLineSeparatorKey);
        m_defaults.synchronize();
    }
    m_currentOperation = Editing;
    emit openEditor();
}

void TemplateManager::editSelectedInPopup(const QString &selectedTitle)
{
    const qsizetype index = indexOfTemplateNamed(selectedTitle);
    if (index < 0)
        return;
    emit showTemplatesTab();
    // editSelected works from m_selectedRow, so the row must be set before it is called.
    m_selectedRow = int(index);
    emit selectRow(m_selectedRow);
    editSelected();
}

void TemplateManager::deleteSelected()
{
    const std::optional<QVariantMap> selected = selectedRecord();
    if (!selected) {
        UserInteraction::beep();
        return;
    }
    QVariantList list = templates();
    removeAllEqual(list, *selected);
    storeTemplates(list);
    reload();
}

void TemplateManager::factoryReset(const QObject *sender)
{
    // The answer is the position of the chosen button: 0 is Continue, and anything else leaves the
    // list untouched.
    if (sender != this) {
        const int answer = UserInteraction::alert(
            QStringLiteral("Factory reset templates"),
            QStringLiteral("This operation will not remove templates that you've created or renamed, but will "
                           "re-create or reset the built-in ones. Do you want to continue?"),
            {QStringLiteral("Continue"), QStringLiteral("Cancel")});
        if (answer != 0)
            return;
    }
    QVariantList list = templates();
    const QVariantList builtIn = builtInTemplates();
    // "csv" first, then "htaccess" in front of it.
    for (const QVariant &builtInRecord : {builtIn.at(1), builtIn.at(0)}) {
        const QString name = builtInRecord.toMap().value(kName).toString();
        // Removing before inserting moves a built-in template to the front instead of doubling it.
        // A list of "mine" and a changed "csv" becomes "csv", "mine" after the first round and
        // "htaccess", "csv", "mine" after the second.
        if (const std::optional<QVariantMap> existing = templateWithName(name, list))
            removeAllEqual(list, *existing);
        list.insert(0, builtInRecord);
    }
    storeTemplates(list);
    m_defaults.synchronize();
    reload();
}

bool TemplateManager::editPanelOK()
{
    // With no operation under way nothing is checked or stored, and the editor just closes.
    if (m_currentOperation != Idle) {
        // Returning false skips the closing steps below, so the editor stays open and the
        // operation stays current for another try.
        const auto refuse = [](const QString &message) {
            UserInteraction::alert(QStringLiteral("Template validation"), message, {QStringLiteral("OK")});
            return false;
        };
        if (m_editor.name.isEmpty())
            return refuse(QStringLiteral("No template name"));
        if (m_editor.extension.isEmpty())
            return refuse(QStringLiteral("No template file extension"));
        if (m_editor.content.isEmpty())
            return refuse(QStringLiteral("No template content"));

        // Built afresh from the editor's fields, so any other key the old record held is not
        // carried over.
        const QVariantMap newRecord{{kName, m_editor.name},
                                    {kContent, m_editor.content},
                                    {kExtension, m_editor.extension},
                                    {kLineSeparator, m_defaults.integerForKey(kLineSeparatorKey)}};
        QVariantList list = templates();
        if (m_currentOperation == Adding) {
            const qsizetype existing = indexOfTemplateNamed(m_editor.name);
            if (existing >= 0) {
                // Cancel is button 0 here and Replace is 1, so any answer but 1 keeps the editor
                // open and the existing template as it was.
                const int answer = UserInteraction::alert(QStringLiteral("Template validation"),
                                                          QStringLiteral("Template exists"),
                                                          {QStringLiteral("Cancel"), QStringLiteral("Replace")});
                if (answer != 1)
                    return false;
                list[existing] = newRecord;
            } else {
                list.append(newRecord);
            }
        } else {
            // The record being edited is found again by equality; if the selection was lost the
            // edit is kept as a new template rather than dropped.
            const std::optional<QVariantMap> selected = selectedRecord();
            // Equality rather than the row number decides which record is replaced, and the first
            // equal one is taken.
            const qsizetype index = selected ? list.indexOf(QVariant(*selected)) : -1;
            if (index >= 0)
                list[index] = newRecord;
            else
                list.append(newRecord);
        }
        storeTemplates(list);
    }
    emit closeEditor();
    // Has to follow storeTemplates, because the model's rows are read from the store.
    reload();
    m_currentOperation = Idle;
    return true;
}

void TemplateManager::editPanelCancel()
{
    // Nothing is stored, and m_editor keeps its fields; the next add or editSelected overwrites
    // those it has values for.
    emit closeEditor();
    m_currentOperation = Idle;
}

void TemplateManager::insertOld() { emit insertText(kOldPage); }
void TemplateManager::insertNew() { emit insertText(kNewPage); }
void TemplateManager::insertStatus() { emit insertText(kStatus); }
void TemplateManager::insertRoot() { emit insertText(kRoot); }
void TemplateManager::insertReturn() { emit insertText(lineMarker()); }

void TemplateManager::storeTemplates(const QVariantList &list)
{
    m_defaults.setObject(list, kTemplatesKey);
}

void TemplateManager::reload()
{
    beginResetModel();
    endResetModel();
    // A reloaded table keeps its selected row while that row still exists.
    if (m_selectedRow >= rowCount())
        m_selectedRow = -1;
    // Emitted after the reset, since resetting a model clears a view's selection; -1 tells the
    // window that no row is selected.
    emit selectRow(m_selectedRow);
}

QString TemplateManager::columnIdentifier(int column)
{
    switch (column) {
    case 0:
        return kName;
    case 1:
        return kExtension;
    default:
        // An unknown column has an empty key, which data turns into an empty string rather than an
        // error.
        return QString();
    }
}

int TemplateManager::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(templates().size());
}

int TemplateManager::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TemplateManager::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const QVariantList list = templates();
    // The list may have become shorter since the view obtained its index, so the row is checked
    // against the list just read.
    if (index.row() < 0 || index.row() >= list.size())
        return QVariant();
    return list.at(index.row()).toMap().value(columnIdentifier(index.column())).toString();
}

QVariant TemplateManager::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return tr("Name");
    case 1:
        return tr("Extension");
    default:
        return QVariant();
    }
}
