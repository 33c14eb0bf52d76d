#include "SmartMatchUndoCommand.h"

#include "HS_AppDelegate.h"

SmartMatchUndoCommand::SmartMatchUndoCommand(HS_AppDelegate *target)
    : QUndoCommand(QStringLiteral("Smart Match")), m_target(target)
{
}

void SmartMatchUndoCommand::undo()
{
    m_target->smartMatchUndoFromStack();
    // The stack drops an obsolete step once undone; it is the only step it holds.
    setObsolete(true);
}
