#pragma once

#include <QUndoCommand>

class HS_AppDelegate;

// The undo step a Smart Match run leaves: undoing it removes the run's matches and empties the undo
// history (the step cannot be redone).
class SmartMatchUndoCommand : public QUndoCommand {
public:
    explicit SmartMatchUndoCommand(HS_AppDelegate *target);

    void undo() override;
    // The matches are already made when the step is pushed; there is nothing to redo.
    void redo() override {}

private:
    HS_AppDelegate *m_target;
};
