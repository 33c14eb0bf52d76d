/*
 * Follows a progress window from the time before it is loaded until it is hidden, and checks the
 * factory that makes it. The label and the maximum may be given before show() and are applied on
 * loading, while the bar's value needs a loaded window.
 */
#include "DodavuvProgressIndicator.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

TEST(DodavuvProgressIndicator, ValuesAskedBeforeLoadingAppearWhenShown)
{
    DodavuvProgressIndicator progress;
    progress.setLabelText("Exporting");
    progress.setMaxValue(250);
    progress.setValue(10);  // no bar yet: nothing to set
    EXPECT_FALSE(progress.isWindowLoaded());

    progress.show();
    ASSERT_TRUE(progress.isWindowLoaded());
    EXPECT_TRUE(progress.window()->isVisible());
    EXPECT_EQ(progress.window()->windowTitle(), "Corvexa");
    EXPECT_EQ(progress.laybelText()->text(), "Exporting");
    EXPECT_EQ(progress.progressIndicator()->maximum(), 250);
    progress.setValue(125);
    EXPECT_EQ(progress.progressIndicator()->value(), 125);  // half full
    progress.incrementBy(25);
    EXPECT_EQ(progress.progressIndicator()->value(), 150);

    progress.setTitle("Report");
    EXPECT_EQ(progress.window()->windowTitle(), "Report");
    progress.hide();
    EXPECT_FALSE(progress.window()->isVisible());
}

TEST(DodavuvProgressIndicator, MaximumZeroGivesABusyBarAndNoFault)
{
    // The two origins reach a maximum of 0 by different ways: Layout has it without any call,
    // Plain starts at 100 and must be told. QProgressBar shows a range of 0 to 0 as busy.
    for (const auto origin : {DodavuvProgressIndicator::Origin::Layout, DodavuvProgressIndicator::Origin::Plain}) {
        DodavuvProgressIndicator progress(origin);
        if (origin == DodavuvProgressIndicator::Origin::Plain)
            progress.setMaxValue(0);
        progress.show();
        EXPECT_EQ(progress.progressIndicator()->maximum(), 0);
        progress.setValue(5);
        progress.incrementBy(1);
        // Far beyond the int range of the bar, where a plain conversion from double would be
        // undefined. The bar must stay busy.
        progress.setValue(1e300);
        EXPECT_EQ(progress.progressIndicator()->maximum(), 0);
        progress.hide();
    }
}

TEST(DodavuvProgressIndicator, PlainControllerKeepsTheLayoutMaximumAndHideBeforeShowDoesNothing)
{
    DodavuvProgressIndicator progress(DodavuvProgressIndicator::Origin::Plain);
    EXPECT_EQ(progress.getMax(), 100);
    progress.hide();
    EXPECT_FALSE(progress.isWindowLoaded());
    progress.show();
    EXPECT_EQ(progress.progressIndicator()->maximum(), 100);
    EXPECT_EQ(progress.laybelText()->text(), "");
    progress.hide();
}

TEST(DodavuvProgressIndicator, InstalledFactoryMakesTheRealWindow)
{
    DodavuvProgressIndicator::install();
    auto window = ProgressWindow::make();
    EXPECT_NE(dynamic_cast<DodavuvProgressIndicator *>(window.get()), nullptr);
    // The factory is shared by the whole process, so it is removed again before other tests ask
    // for a window.
    ProgressWindow::setFactory(nullptr);
    EXPECT_EQ(dynamic_cast<DodavuvProgressIndicator *>(ProgressWindow::make().get()), nullptr);
}
