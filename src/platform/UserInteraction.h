#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The beep, alerts and file panels, behind hooks: the window library installs the real widgets at
// start-up, tests install answers of their own and observe what was asked.
struct AlertRequest {
    QString title;
    QString message;
    QStringList buttons;  // first is the default; empty means one "OK"
    bool critical = false;
};

struct FilePanelRequest {
    enum class Kind { Open, Save, ChooseFolder };
    Kind kind = Kind::Open;
    QString title;
    QString directory;
    QString fileName;        // suggested name (save)
    QStringList extensions;  // allowed extensions without the dot; empty means any
    QString prompt;          // the accept button's text (open); empty means the panel's own
};

class UserInteraction {
public:
    using BeepHandler = std::function<void()>;
    // Answers the index of the button pressed.
    using AlertHandler = std::function<int(const AlertRequest &)>;
    // Answers the chosen path, "" when cancelled.
    using FilePanelHandler = std::function<QString(const FilePanelRequest &)>;

    static void beep();
    static int alert(const AlertRequest &request);
    static int alert(const QString &title, const QString &message, const QStringList &buttons = {});
    static QString filePanel(const FilePanelRequest &request);

    static void setBeepHandler(BeepHandler handler);
    static void setAlertHandler(AlertHandler handler);
    static void setFilePanelHandler(FilePanelHandler handler);
};
