#include "MatchTableFixture.h"

#include "OutputSheet.h"
#include "RedirectRenderer.h"
#include "SiteRelativeUrl.h"
#include "PageFactory.h"
#include "TemplateManager.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

class OutputSheetTest : public MatchTableFixture {
protected:
    void SetUp() override
    {
        MatchTableFixture::SetUp();
        setDefault("root", QStringLiteral("www.new.com/"));
        UserInteraction::setFilePanelHandler([this](const FilePanelRequest &r) {
            panels.append(r);
            return panelAnswer;
        });
        target(0, 0, 10.0f);                // /about.html -> /about/, ticked
        target(1, 1, 9.0f);                 // /contact.html -> /contact.html
        match(1).selected = false;          // unticked: not written
        target(2, 2, 7.5f);                 // /news.html -> /news/archive.html
        match(2).status = QStringLiteral("302");
    }

    void TearDown() override
    {
        sheet.reset();
        MatchTableFixture::TearDown();
    }

    void makeSheet()
    {
        sheet = std::make_unique<OutputSheet>(&app, &templates, &renderer);
    }

    void choose(const QString &title)
    {
        QComboBox *popUp = sheet->viewOutputTemplateSelector();
        const int index = popUp->findText(title);
        ASSERT_GE(index, 0);
        popUp->setCurrentIndex(index);
        emit popUp->activated(index);
    }

    SiteRelativeUrl display{[this] { return oldCrawl.startingDir; }, [this] { return newCrawl.startingDir; }};
    RedirectRenderer renderer{&display};
    TemplateManager templates;
    std::unique_ptr<OutputSheet> sheet;
    QList<FilePanelRequest> panels;
    QString panelAnswer;
};

const QString kHtaccessPreview =
    QStringLiteral("redirect 301 \"/about.html\" \"http://www.new.com/about/\"\n"
                   "redirect 302 \"/news.html\" \"http://www.new.com/news/archive.html\"\n");
const QString kCsvPreview = QStringLiteral("\"/about.html\",\"http://www.new.com/about/\"\n"
                                           "\"/news.html\",\"http://www.new.com/news/archive.html\"\n");

TEST_F(OutputSheetTest, NoTemplateBeepsAndStaysClosed)
{
    makeSheet();  // no templates stored yet
    EXPECT_EQ(sheet->viewOutputTemplateSelector()->count(), 0);
    EXPECT_FALSE(sheet->viewOutput());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(beeps, 1);
}

TEST_F(OutputSheetTest, PreviewRendersTheTickedMatchesThroughTheChosenTemplate)
{
    templates.awakeFromNib();
    makeSheet();
    ASSERT_EQ(sheet->viewOutputTemplateSelector()->count(), 2);
    ASSERT_TRUE(sheet->viewOutput());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->previewText(), kHtaccessPreview);

    // Picking a template remembers it and renders again; a new sheet selects it.
    choose(QStringLiteral("csv"));
    EXPECT_EQ(UserDefaults::standard().stringForKey("selectedTemplate"), QStringLiteral("csv"));
    EXPECT_EQ(sheet->previewText(), kCsvPreview);
    makeSheet();
    EXPECT_EQ(sheet->viewOutputTemplateSelector()->currentText(), QStringLiteral("csv"));

    // The rules follow the table's order.
    app.setSortDescriptors({{QStringLiteral("fromrelative"), false}});
    app.sortMatchCollection();
    sheet->refreshPreview();
    EXPECT_EQ(sheet->previewText(),
              QStringLiteral("\"/news.html\",\"http://www.new.com/news/archive.html\"\n"
                             "\"/about.html\",\"http://www.new.com/about/\"\n"));
    EXPECT_EQ(beeps, 0);
}

TEST_F(OutputSheetTest, SaveWritesThePreviewWithTheTemplatesExtension)
{
    templates.awakeFromNib();
    makeSheet();
    ASSERT_TRUE(sheet->viewOutput());
    choose(QStringLiteral("csv"));
    QTemporaryDir dir;
    panelAnswer = dir.filePath(QStringLiteral("rules"));
    sheet->saveButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first().kind, FilePanelRequest::Kind::Save);
    EXPECT_EQ(panels.first().extensions, QStringList{"csv"});

    QFile file(dir.filePath(QStringLiteral("rules.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), kCsvPreview);
}

// The preview would turn a no-break space into a space and a line separator into a line break; the
// rules keep them encoded, so the saved file is what was rendered.
TEST_F(OutputSheetTest, TheSavedFileHoldsTheRulesAsRenderedWhateverTheAddressesHold)
{
    templates.awakeFromNib();
    match(0).from = makePage(QString::fromUtf16(u"http://old.com/caf\u00E9\u00A0\u2028\t \"x\".html"));
    match(0).fromrelative.reset();
    makeSheet();
    ASSERT_TRUE(sheet->viewOutput());
    QTemporaryDir dir;
    panelAnswer = dir.filePath(QStringLiteral("rules"));
    sheet->saveButton()->click();

    const QString rules = renderer.getMatchesUsingTemplate(TemplateManager::htaccessContent(), app.matches());
    EXPECT_TRUE(rules.startsWith(
        QString::fromUtf16(u"redirect 301 \"/caf\u00E9%C2%A0%E2%80%A8\t \\\"x\\\".html\" \"http://www.new.com/about/\"\n")))
        << rules.toStdString();
    QFile file(dir.filePath(QStringLiteral("rules.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), rules);
}

// The text view shows every separator as a line break; the file gets the separator the template chose.
TEST_F(OutputSheetTest, TheSavedFileKeepsTheTemplatesLineSeparator)
{
    const QString content = QStringLiteral("{old_page} {new_page}") + TemplateManager::lineMarker();
    for (int separator : {0, 1, 2}) {
        SCOPED_TRACE(separator);
        setDefault("templates", QVariantList{QVariantMap{{"name", "map"},
                                                         {"content", content},
                                                         {"extension", "map"},
                                                         {"lineSeparator", separator}}});
        makeSheet();
        ASSERT_TRUE(sheet->viewOutput());
        QTemporaryDir dir;
        panelAnswer = dir.filePath(QStringLiteral("rules.map"));
        ASSERT_TRUE(sheet->saveViewOutput());

        const QByteArray rendered = renderer.getMatchesUsingTemplate(content, app.matches()).toUtf8();
        EXPECT_EQ(rendered.count('\n') + rendered.count('\r'), separator == 2 ? 4 : 2);
        QFile file(panelAnswer);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), rendered);
    }
}

TEST_F(OutputSheetTest, CancelAndACancelledPanelWriteNothing)
{
    templates.awakeFromNib();
    makeSheet();
    ASSERT_TRUE(sheet->viewOutput());
    sheet->cancelButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(panels.isEmpty());

    ASSERT_TRUE(sheet->viewOutput());
    panelAnswer.clear();
    EXPECT_FALSE(sheet->saveViewOutput());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(panels.size(), 1);
}

} // namespace
