#pragma once

#include <QString>

// The finish-action controls of the results window as plain values: each check box with the field
// that goes with it, and the format of the summary report (0 HTML, 1 PDF). The window fills it.
struct FinishActionSettings {
    bool onFinishOpen = false;
    QString onFinishOpenFile;
    bool onFinishSaveSummary = false;
    QString onFinishSaveDirectory;
    bool onFinishSendEmail = false;
    QString onFinishEmailAddress;
    bool onFinishSaveSitemap = false;
    QString onFinishSitemapFilepath;
    bool onFinishFTPSitemap = false;
    QString onFinishSitemapFTPServer;
    bool onFinishSaveBadLinks = false;
    bool onFinishSaveSEO = false;
    bool onFinishAlert = false;
    int summaryFormat = 0;
};
