#pragma once

// The HTML pages of a documentation tree, read whole into memory, shared by the parser benchmarks.
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>
#include <vector>

struct BenchPages {
    QString folder = QStringLiteral("/usr/share/doc/python3.11/html");
    std::vector<QByteArray> pages;
    qint64 bytes = 0;

    // Takes "--pages=<folder>" out of the arguments, so that the benchmark library does not see it.
    void takeFolderArgument(int &argc, char **argv)
    {
        for (int i = 1; i < argc; ++i) {
            if (std::strncmp(argv[i], "--pages=", 8) != 0)
                continue;
            folder = QString::fromLocal8Bit(argv[i] + 8);
            for (int j = i; j < argc - 1; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return;
        }
    }

    // Reads the pages and says how many there are; false (said on standard error) when there are none.
    bool loadAndTell()
    {
        load();
        if (pages.empty()) {
            std::fprintf(stderr, "no HTML pages under %s\n", qPrintable(folder));
            return false;
        }
        std::printf("%zu pages, %.1f MB\n", pages.size(), double(bytes) / 1e6);
        return true;
    }

    void load()
    {
        QDirIterator it(folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly)) {
                pages.push_back(f.readAll());
                bytes += pages.back().size();
            }
        }
    }
};
