/*
 * Each bind() stores an entry whose closure copies the key's value into the control, and connects
 * the control's change signal to write(). The closures run in load(), not at binding, so a control
 * keeps its own value until then. They block signals while setting it, or loading would write the
 * key again. Entries stay in the list for good; those whose control has been destroyed are
 * skipped.
 */
#include "DefaultsBinding.h"

#include "UserDefaults.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QWidget>
#include <cmath>

DefaultsBinding::DefaultsBinding(QObject *parent) : QObject(parent) {}

void DefaultsBinding::loadOnShow(QWidget *host)
{
    if (host)
        host->installEventFilter(this);
}

bool DefaultsBinding::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the host handles the event, so the controls are loaded by the time
    // its own show handling starts. The base class result lets the event go on to the host.
    if (event->type() == QEvent::Show)
        load();
    return QObject::eventFilter(watched, event);
}

void DefaultsBinding::write(const QString &key, const QVariant &value)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setObject(value, key);
    // The value is stored before the signal, so a receiver of valueWritten reads the new one.
    defaults.synchronize();
    emit valueWritten(key);
}

void DefaultsBinding::bind(QLineEdit *field, const QString &key)
{
    m_entries.append({field, key, [field, key] {
                          const QSignalBlocker block(field);
                          const QString text = UserDefaults::standard().stringForKey(key);
                          // Setting even the same text would move the cursor to the end and drop
                          // the undo history.
                          if (field->text() != text)
                              field->setText(text);
                      }});
    // Emitted for the user's typing only: text set by the program is not written to the key,
    // unlike the values of the other controls, whose signals also report changes made in code.
    connect(field, &QLineEdit::textEdited, this, [this, key](const QString &text) { write(key, text); });
}

void DefaultsBinding::bind(QAbstractButton *checkBox, const QString &key)
{
    m_entries.append({checkBox, key, [checkBox, key] {
                          const QSignalBlocker block(checkBox);
                          checkBox->setChecked(UserDefaults::standard().boolForKey(key));
                      }});
    connect(checkBox, &QAbstractButton::toggled, this, [this, key](bool on) { write(key, on); });
}

void DefaultsBinding::bind(QAbstractSlider *slider, const QString &key, QMetaType::Type storedAs)
{
    m_entries.append({slider, key, [slider, key] {
                          const QSignalBlocker block(slider);
                          // A stored fraction goes to the nearest whole step, halves away from
                          // zero: 2.5 becomes 3.
                          slider->setValue(static_cast<int>(std::lround(UserDefaults::standard().doubleForKey(key))));
                      }});
    connect(slider, &QAbstractSlider::valueChanged, this, [this, key, storedAs](int value) {
        // Both floating types are stored as a float, other types as the int itself.
        if (storedAs == QMetaType::Float || storedAs == QMetaType::Double)
            write(key, static_cast<float>(value));
        else
            write(key, value);
    });
}

void DefaultsBinding::bind(QSpinBox *box, const QString &key)
{
    m_entries.append({box, key, [box, key] {
                          const QSignalBlocker block(box);
                          // The box limits the value to its range, and with signals blocked the
                          // key keeps what it had: 500 in a box that ends at 99 shows 99 and stays
                          // 500.
                          box->setValue(UserDefaults::standard().integerForKey(key));
                      }});
    connect(box, &QSpinBox::valueChanged, this, [this, key](int value) { write(key, value); });
}

void DefaultsBinding::bind(QDoubleSpinBox *box, const QString &key)
{
    m_entries.append({box, key, [box, key] {
                          const QSignalBlocker block(box);
                          box->setValue(UserDefaults::standard().doubleForKey(key));
                      }});
    connect(box, &QDoubleSpinBox::valueChanged, this,
            [this, key](double value) { write(key, static_cast<float>(value)); });
}

void DefaultsBinding::bind(QButtonGroup *group, const QString &key)
{
    m_entries.append({group, key, [group, key] {
                          const int id = UserDefaults::standard().integerForKey(key);
                          // An id that no button has leaves the present choice alone.
                          if (QAbstractButton *button = group->button(id)) {
                              // The group's signal is the one that writes the key; the button has
                              // its own toggled signal, so both are blocked.
                              const QSignalBlocker blockGroup(group);
                              const QSignalBlocker blockButton(button);
                              button->setChecked(true);
                          }
                      }});
    connect(group, &QButtonGroup::idToggled, this, [this, key](int id, bool checked) {
        // Moving from button 1 to 2 reports 1 as off and 2 as on; only the second report carries
        // the new choice.
        if (checked)
            write(key, id);
    });
}

void DefaultsBinding::bind(QComboBox *box, const QString &key)
{
    m_entries.append({box, key, [box, key] {
                          const int index = UserDefaults::standard().integerForKey(key);
                          // With three items, 0 to 2 are accepted; another index leaves the
                          // current item as it is.
                          if (index >= 0 && index < box->count()) {
                              const QSignalBlocker block(box);
                              box->setCurrentIndex(index);
                          }
                      }});
    connect(box, &QComboBox::currentIndexChanged, this, [this, key](int index) {
        // The index is -1 when nothing is selected, as after the list is cleared; the key then
        // keeps its last choice.
        if (index >= 0)
            write(key, index);
    });
}

void DefaultsBinding::load()
{
    for (const Entry &entry : std::as_const(m_entries)) {
        // The closure holds a plain pointer to the control, so this check must come before the
        // call.
        if (entry.control)
            entry.load();
    }
    emit loaded();
}

QStringList DefaultsBinding::keys() const
{
    QStringList out;
    for (const Entry &entry : m_entries)
        out << entry.key;
    return out;
}
