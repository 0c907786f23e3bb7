// Lays out a tabela of many rows and writes it as PDF: prints the layout time, the write time and
// pages per second. Never fails on time.
#include "platform/reportengine/Document.h"
#include "platform/reportengine/Render.h"

#include <QDir>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace platform::reportengine;

int main(int argc, char** argv)
{
    int rows = 10000;
    // Only argument pairs are scanned, so a trailing "--rows" with no value is ignored, other
    // arguments are skipped, and a non-numeric value gives zero rows through atoi.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0)
            rows = std::atoi(argv[i + 1]);
    // Set before the QGuiApplication is built so the run needs no display; a platform already
    // chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    Document doc;
    doc.title = QStringLiteral("Raport kotłowni");
    doc.firstHeader.push_back(Block::paragraph(doc.title, {12, true}));
    doc.pageHeader.push_back(Block::paragraph(doc.title, {9, true}));
    doc.footer = QStringLiteral("Strona %p z %n");
    std::vector<TableColumn> cols{{QStringLiteral("Czas"), 110}};
    for (char c = 'A'; c <= 'H'; ++c)
        cols.push_back({QString(QChar(c)), 50, Align::Right});
    std::vector<QStringList> body;
    body.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        // Minutes are r / 60 % 60 and seconds r % 60, both zero-padded: r = 125 gives "10:02:05",
        // and the times repeat every 3,600 rows.
        QStringList cells{QStringLiteral("2026-12-01 10:%1:%2").arg(r / 60 % 60, 2, 10, QLatin1Char('0')).arg(r % 60, 2, 10, QLatin1Char('0'))};
        for (int c = 0; c < 8; ++c)
            cells << QString::number(r * 0.25 + c, 'f', 2);
        body.push_back(std::move(cells));
    }
    doc.body.push_back(Block::table(std::move(cols), std::move(body)));

    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    const PagedDocument paged = paginate(doc);
    // t1 splits the timing, so the layout figure excludes the PDF write and the write figure
    // excludes layout.
    const auto t1 = Clock::now();
    // The process id in the name keeps parallel runs apart; the file is removed before the result
    // is checked, so a failed write leaves nothing behind.
    const QString file = QDir::temp().filePath(QStringLiteral("report-pdf-bench-%1.pdf").arg(QCoreApplication::applicationPid()));
    QString error;
    const bool ok = writePdf(paged, file, &error);
    const auto t2 = Clock::now();
    QFile::remove(file);
    if (!ok) {
        std::fprintf(stderr, "PDF write failed: %s\n", qPrintable(error));
        return 1;
    }
    const double layout = std::chrono::duration<double>(t1 - t0).count();
    const double write = std::chrono::duration<double>(t2 - t1).count();
    const double pages = double(paged.pages.size());
    std::printf("rows %d, pages %zu\nlayout %.3f s, PDF %.3f s\npages per second %.1f (layout and PDF)\n", rows,
                paged.pages.size(), layout, write, pages / (layout + write));
    return 0;
}
