#pragma once
// The web view's side of the program: what the request handler asks (users, values, the
// window menu, page images) done on the GUI thread, where the tree, the windows and the users
// list belong. A worker thread waits for its answer; Cancel() releases every waiting worker
// with no answer, so that the GUI thread can stop the server while images are asked for.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include <QImage>
#include <QObject>

#include "kalvero/web/WebHandler.h"

class QMdiArea;
class QWidget;

namespace kalvero {

class TSystem;
class TUsersList;

namespace web {

class TGuiCaller : public QObject {
    Q_OBJECT
public:
    explicit TGuiCaller(QObject* parent = nullptr);
    ~TGuiCaller() override;

    // Runs fn on this object's thread and returns its result; nothing when cancelled.
    template <class T> std::optional<T> Call(std::function<T()> fn)
    {
        std::optional<T> result;
        if (!Run([&] { result = fn(); }))
            return std::nullopt;
        return result;
    }
    void Cancel();
    void Resume();
    // Calls waiting for this object's thread.
    size_t Pending();

private:
    struct Waiter;
    bool Run(std::function<void()> fn);

    std::mutex lock_;
    bool cancelled_ = false;
    std::set<std::shared_ptr<Waiter>> pending_;
};

struct TWebGuiSources {
    std::function<QMdiArea*()> area;
    std::function<TUsersList*()> users;
    std::function<TSystem*()> system;
    std::function<QSize()> imageSize;
};

// The image of a screen page or window at `size`: a white ground, the page's elements on it
// (windowed ones last), whatever lies beyond the size cut off. GUI thread.
QImage RenderPage(QWidget* control, QSize size);

class TWebGui final : public TWebHost {
public:
    TWebGui(TGuiCaller& caller, TWebGuiSources sources);

    bool Authenticate(const std::string& user, const std::string& password) override;
    std::optional<std::string> ValueText(const std::string& path) override;
    std::vector<TMenuWindow> Menu() override;
    std::optional<std::string> RenderPng(const TImageRequest& request) override;

private:
    TGuiCaller& caller_;
    TWebGuiSources sources_;
};

} // namespace web
} // namespace kalvero
