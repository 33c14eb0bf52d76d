#pragma once

#include <QWidget>
#include <memory>

class QPushButton;
class QTableView;
class TemplateEditorSheet;
class TemplateManager;

namespace Ui {
class TemplatesPanel;
}

// The templates tab of the preferences window: the list of redirect templates with the add, edit,
// delete and restore buttons, and the editor sheet they open.
class TemplatesPanel : public QWidget {
    Q_OBJECT

public:
    explicit TemplatesPanel(TemplateManager *manager, QWidget *parent = nullptr);
    ~TemplatesPanel() override;

    QTableView *templatesTableView() const;
    QPushButton *addButton() const;
    QPushButton *editButton() const;
    QPushButton *deleteButton() const;
    QPushButton *factoryResetButton() const;
    TemplateEditorSheet *editorSheet() const { return m_editor; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void selectRow(int row);
    void showTemplatesTab();

    std::unique_ptr<Ui::TemplatesPanel> ui;
    TemplateManager *m_manager;
    TemplateEditorSheet *m_editor;
};
