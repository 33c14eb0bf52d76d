#pragma once

// Installs the real beep, alert and file-panel widgets behind UserInteraction.
void installPlatformWidgets();
