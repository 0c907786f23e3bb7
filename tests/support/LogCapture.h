/*
 * Constructing one makes it the target of a static Qt message handler, reached through the static
 * pointer current_, until its destructor puts back the handler that was installed before. Messages
 * of other categories, and those of no category, are not counted and are not passed on to the
 * previous handler.
 */
#pragma once
// Counts the warnings of one logging category (and keeps them), and its information lines,
// while it lives.
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace test_support {

class LogCapture {
public:
    explicit LogCapture(std::string category = "kalvero.comm") : category_(std::move(category))
    {
        // Set before installing the handler, so the first message that arrives already finds this
        // object.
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
    std::vector<std::string> warningTexts; // in order
    int infos = 0;
    std::string lastInfo;

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // The category is compared by its text.
        if (!current_ || !context.category || current_->category_ != context.category)
            return;
        if (type == QtWarningMsg) {
            ++current_->warnings;
            current_->last = text.toStdString();
            current_->warningTexts.push_back(current_->last);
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
