#pragma once
// Counts the warnings of one logging category (and keeps the last), and its information lines,
// while it lives.
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <string>

namespace test_support {

class LogCapture {
public:
    explicit LogCapture(std::string category = "kalvero.comm") : category_(std::move(category))
    {
        current_ = this;
        previous_ = qInstallMessageHandler(&Handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    int warnings = 0;
    std::string last;
    int infos = 0;
    std::string lastInfo;

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (!current_ || !context.category || current_->category_ != context.category)
            return;
        if (type == QtWarningMsg) {
            ++current_->warnings;
            current_->last = text.toStdString();
        } else if (type == QtInfoMsg) {
            ++current_->infos;
            current_->lastInfo = text.toStdString();
        }
    }
    static inline LogCapture* current_ = nullptr;
    std::string category_;
    QtMessageHandler previous_ = nullptr;
};

} // namespace test_support
