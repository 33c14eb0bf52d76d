/*
 * Checks the link between input controls and stored settings in both directions: load shows what
 * is stored without writing it, a user's change is stored with the type expected for its key, and
 * showing the host widget loads again. The fixture registers default values and binds five kinds
 * of control, but leaves loading to each test. Settings are changed through ScopedDefaults and
 * results are read from the controls or straight from the store.
 */
#include "DefaultsBinding.h"
#include "ScopedDefaults.h"
#include "UserDefaults.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QWidget>
#include <gtest/gtest.h>

class DefaultsBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().useVolatileStore();
        // Registered values, as the application registers its own.
        UserDefaults::standard().registerDefaults({{QStringLiteral("oldSiteLinksLimit"), QStringLiteral("200000")},
                                                   {QStringLiteral("oldSiteSlashButton"), true},
                                                   {QStringLiteral("oldNumberThreads"), 7.0f},
                                                   {QStringLiteral("oldSiteTimeout"), 30.0f},
                                                   {QStringLiteral("oldSiteSource"), 1}});
        crawl = new QRadioButton(&host);
        file = new QRadioButton(&host);
        // The button ids are the stored values: 0 in the setting checks file, 1 checks crawl.
        source.addButton(crawl, 1);
        source.addButton(file, 0);
        // Both controls start at 0 and are moved to the new minimum, 1, by these calls; made
        // before bind, the move cannot be taken for a user's change.
        slider.setRange(1, 30);
        spin.setRange(1.0, 600.0);
        binding.bind(&links, QStringLiteral("oldSiteLinksLimit"));
        binding.bind(&slash, QStringLiteral("oldSiteSlashButton"));
        binding.bind(&slider, QStringLiteral("oldNumberThreads"), QMetaType::Float);
        binding.bind(&spin, QStringLiteral("oldSiteTimeout"));
        binding.bind(&source, QStringLiteral("oldSiteSource"));
    }

    static QVariant stored(const char *key) { return UserDefaults::standard().objectForKey(QLatin1String(key)); }

    ScopedDefaults defaults;
    QWidget host;
    QLineEdit links;
    QCheckBox slash;
    QSlider slider;
    QDoubleSpinBox spin;
    QButtonGroup source;
    QRadioButton *crawl = nullptr;
    QRadioButton *file = nullptr;
    // Declared last, so it is destroyed before the controls it is bound to.
    DefaultsBinding binding;
};

TEST_F(DefaultsBindingTest, LoadShowsTheStoredValuesWithoutWritingThem)
{
    // The stored forms differ from what the controls hold: the text "NO" must clear the box and
    // the text "12" must put the slider at 12.
    defaults.set("oldSiteSlashButton", QStringLiteral("NO"));
    defaults.set("oldNumberThreads", QStringLiteral("12"));
    defaults.set("oldSiteSource", 0);
    int written = 0;
    QObject::connect(&binding, &DefaultsBinding::valueWritten, [&] { ++written; });
    binding.load();
    EXPECT_EQ(links.text(), QStringLiteral("200000"));
    EXPECT_FALSE(slash.isChecked());
    EXPECT_EQ(slider.value(), 12);
    EXPECT_DOUBLE_EQ(spin.value(), 30.0);
    EXPECT_TRUE(file->isChecked());
    EXPECT_EQ(written, 0);
    // The text stored by another writer keeps its type: loading never rewrites it.
    EXPECT_EQ(stored("oldNumberThreads").typeId(), QMetaType::QString);
}

TEST_F(DefaultsBindingTest, EachUserChangeIsWrittenWithTheKeysType)
{
    binding.load();
    struct Case {
        const char *key;
        std::function<void()> change;
        QVariant expected;
        int type;
    };
    // Qt emits textEdited for typing but not for setText, so the first case emits it by hand. The
    // box was loaded as checked from the registered true, so one click stores false.
    const Case cases[] = {
        {"oldSiteLinksLimit", [&] { links.setText(QStringLiteral("500")); emit links.textEdited(links.text()); },
         QStringLiteral("500"), QMetaType::QString},
        {"oldSiteSlashButton", [&] { slash.click(); }, false, QMetaType::Bool},
        {"oldNumberThreads", [&] { slider.setValue(3); }, 3.0f, QMetaType::Float},
        {"oldSiteTimeout", [&] { spin.setValue(12.5); }, 12.5f, QMetaType::Float},
        {"oldSiteSource", [&] { file->click(); }, 0, QMetaType::Int},
    };
    for (const Case &c : cases) {
        c.change();
        const QVariant value = stored(c.key);
        // The type is checked on its own because QVariant compares numbers by value: an int 3
        // would equal the expected 3.0f.
        EXPECT_EQ(value.typeId(), c.type) << c.key;
        EXPECT_EQ(value, c.expected) << c.key;
    }
    // Round trip: what was written comes back into fresh controls.
    QLineEdit links2;
    QSlider slider2;
    slider2.setRange(1, 30);
    DefaultsBinding second;
    second.bind(&links2, QStringLiteral("oldSiteLinksLimit"));
    second.bind(&slider2, QStringLiteral("oldNumberThreads"), QMetaType::Float);
    second.load();
    EXPECT_EQ(links2.text(), QStringLiteral("500"));
    EXPECT_EQ(slider2.value(), 3);
}

TEST_F(DefaultsBindingTest, ShowingTheHostLoadsTheControls)
{
    binding.loadOnShow(&host);
    defaults.set("oldSiteLinksLimit", QStringLiteral("42"));
    EXPECT_NE(links.text(), QStringLiteral("42"));
    host.show();
    EXPECT_EQ(links.text(), QStringLiteral("42"));
    // A widget already visible gets no new show event, so it is hidden before the second show.
    host.hide();
    defaults.set("oldSiteLinksLimit", QStringLiteral("43"));
    host.show();
    EXPECT_EQ(links.text(), QStringLiteral("43"));
}
