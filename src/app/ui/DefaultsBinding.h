#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractButton;
class QAbstractSlider;
class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QWidget;

// Ties controls to user-default keys: load() puts each key's value into its control (without the
// control reporting a change), and every change the user makes is written to the key at once. When a
// host widget is given, the controls are loaded each time it is shown.
class DefaultsBinding : public QObject {
    Q_OBJECT

public:
    explicit DefaultsBinding(QObject *parent = nullptr);

    // Loads the controls whenever the host becomes visible.
    void loadOnShow(QWidget *host);

    // A text field: the key holds its text.
    void bind(QLineEdit *field, const QString &key);
    // A check box: the key holds a Boolean.
    void bind(QAbstractButton *checkBox, const QString &key);
    // A slider: the key holds its value as a number of the given type (int or float).
    void bind(QAbstractSlider *slider, const QString &key, QMetaType::Type storedAs = QMetaType::Int);
    void bind(QSpinBox *box, const QString &key);
    void bind(QDoubleSpinBox *box, const QString &key);
    // A group of radio buttons: the key holds the id of the checked button.
    void bind(QButtonGroup *group, const QString &key);
    // A pop-up list: the key holds the index of the chosen item.
    void bind(QComboBox *box, const QString &key);

    void load();
    QStringList keys() const;

signals:
    // A control wrote its key.
    void valueWritten(const QString &key);
    // Every control shows its key's value again.
    void loaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QPointer<QObject> control;
        QString key;
        std::function<void()> load;
    };
    void write(const QString &key, const QVariant &value);

    QList<Entry> m_entries;
};
