#pragma once
// TDlgWykonuje, the progress window of a generation: a small window that stays on top, centred
// on the main window, with the date of the record being read and a bar in hundredths of a day.
// Esc (wherever the focus is in the program) and its close box set the one cancel flag that
// the walk tests; the walk then ends and writes what it gathered.
#include <QDialog>

#include <atomic>

#include "raport/core/ArchiveWalk.h"

class QLabel;
class QProgressBar;

namespace raport::ui {

class TDlgWykonuje : public QDialog, public raport::WalkProgress {
    Q_OBJECT
public:
    explicit TDlgWykonuje(QWidget* owner = nullptr);
    ~TDlgWykonuje() override;

    // Clears the cancel flag, sets the caption and shows the window (not modal), centred on
    // `over` when given.
    void startGeneration(const QString& caption, QWidget* over);
    // Hides the window and stops listening for Esc.
    void endGeneration();

    const std::atomic<bool>* cancelFlag() const { return &cancel_; }
    // Stops the walk as Esc does (the program's end by a signal).
    void cancel() { cancel_.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancel_.load(std::memory_order_relaxed); }

    // WalkProgress: the bar's range and position; update() also lets the program handle its
    // pending window messages, so the window repaints and Esc and the close box are seen.
    void start(int64_t maximum) override;
    void update(int64_t position, TimeMs t) override;

    QLabel* Label1;
    QProgressBar* ProgressBar1;

signals:
    // After each update, once pending messages were handled (tests act on it).
    void progressed(qint64 position, qint64 time);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::atomic<bool> cancel_{false};
    bool listening_ = false;
};


} // namespace raport::ui
