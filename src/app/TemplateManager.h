#pragma once

#include <QAbstractTableModel>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class UserDefaults;

// The redirect templates kept in the user defaults under "templates": the built-in ones, adding,
// editing, deleting and restoring them, and the templates table's data (one row per template, a
// column per record key). The windows show the editor and the table; they hand in the selected row
// and the editor's fields and follow the signals.
class TemplateManager : public QAbstractTableModel {
    Q_OBJECT

public:
    // Template record keys.
    static constexpr QLatin1StringView kName{"name"};
    static constexpr QLatin1StringView kContent{"content"};
    static constexpr QLatin1StringView kExtension{"extension"};
    static constexpr QLatin1StringView kLineSeparator{"lineSeparator"};
    // User-defaults keys.
    static constexpr QLatin1StringView kTemplatesKey{"templates"};
    static constexpr QLatin1StringView kSelectedTemplateKey{"selectedTemplate"};
    static constexpr QLatin1StringView kLineSeparatorKey{"lineSeparator"};
    // Placeholders of a template's content.
    static constexpr QLatin1StringView kStatus{"{status}"};
    static constexpr QLatin1StringView kOldPage{"{old_page}"};
    static constexpr QLatin1StringView kNewPage{"{new_page}"};
    static constexpr QLatin1StringView kRoot{"{root}"};
    static constexpr QLatin1StringView kRootLiteral{"{root-l}"};
    // Where a rendered rule ends with the line separator: U+21A9 U+FE0E.
    static QString lineMarker();

    enum Operation { Idle = 0, Adding = 1, Editing = 2 };

    struct Editor {
        QString name;
        QString extension;
        QString content;
    };

    struct PopUpItems {
        QStringList titles;
        int selectedIndex = -1;
    };

    explicit TemplateManager(QObject *parent = nullptr);

    // Set-up at load: creates the built-in templates when the store holds none.
    void awakeFromNib();
    // Titles for the output sheet's pop-up, in list order, and the item of "selectedTemplate".
    PopUpItems populateTemplatePopUps() const;

    void add(bool optionKeyDown);
    void editSelected();
    void editSelectedInPopup(const QString &selectedTitle);
    void deleteSelected();
    // Asks first unless the sender is the manager itself.
    void factoryReset(const QObject *sender);
    // True when the editor closed.
    bool editPanelOK();
    void editPanelCancel();

    // Each asks the editor to insert its text at the insertion point (insertText).
    void insertOld();
    void insertNew();
    void insertStatus();
    void insertRoot();
    void insertReturn();

    qsizetype indexOfTemplateNamed(const QString &name) const;
    static std::optional<QVariantMap> templateWithName(const QString &name, const QVariantList &fromArray);
    static QVariantList builtInTemplates();
    // The built-in templates' contents. Their values are quoted so that a web server reads one
    // argument, and a CSV reader one field, per value.
    static QString htaccessContent();
    static QString csvContent();
    // The content a template renders with: a copy of a built-in template stored while its values
    // were still unquoted renders as today's built-in text.
    static QString upToDateContent(const QString &content);
    QVariantList templates() const;

    // The templates table's selection, kept by the window.
    void setSelectedRow(int row) { m_selectedRow = row; }
    int selectedRow() const { return m_selectedRow; }

    const Editor &editor() const { return m_editor; }
    void setEditor(const Editor &editor) { m_editor = editor; }
    int currentOperation() const { return m_currentOperation; }

    int numberOfRowsInTableView() const { return rowCount(); }
    // The record key that a column shows.
    static QString columnIdentifier(int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void openEditor();
    void closeEditor();
    void insertText(const QString &text);
    // Bring the preferences window forward on its templates tab.
    void showTemplatesTab();
    // The table should select this row alone.
    void selectRow(int row);

private:
    void storeTemplates(const QVariantList &list);
    void reload();
    std::optional<QVariantMap> selectedRecord() const;

    UserDefaults &m_defaults;
    Editor m_editor;
    int m_selectedRow = -1;
    int m_currentOperation = Idle;
};
