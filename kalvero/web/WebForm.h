#pragma once
// TWebForm: "Serwer www", the web server's settings (whether it runs, its port, the size of
// the page images) kept in [WebSvr] of Kalvero.ini, and the server itself, running from
// start-up in both modes. TWebWindowPart is the main window's web part around it.
#include <functional>
#include <memory>

#include <QDialog>
#include <QPointer>
#include <QUrl>

#include "kalvero/frame/ShellParts.h"
#include "kalvero/web/HttpServer.h"
#include "kalvero/web/Sessions.h"
#include "kalvero/web/WebGui.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kalvero {

class TWebForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxImageSide = 8192;

    // Reads [WebSvr] and starts the server when Active; a server that cannot start is logged.
    TWebForm(TShellHost& host, QWidget* parent = nullptr);
    ~TWebForm() override;

    int Width = 900;
    int Height = 600;
    int Port = 80;
    bool Active = true;

    // The fields from the settings ("FormShow").
    void FormShow();
    // "Zastosuj": checks and applies the fields; false when a field was refused, Kalvero.ini
    // could not be written or the server could not start (each said in one message).
    bool Button2Click();
    // "Przeglądarka": the root page on this machine.
    void Button1Click();
    QUrl BrowserUrl() const;
    // Stops the server; returns at once whatever the clients do.
    void StopServer();
    // Failed logins counted over a minute from the first, one event-log row per address;
    // every count when `all` (program end).
    void LogFailedLogins(bool all = false);

    web::THttpServer& Server() { return server_; }
    size_t PendingGuiCalls() { return caller_.Pending(); }
    // Where the browser is opened (false: none could start) and errors are shown (tests
    // replace them).
    std::function<bool(const QUrl&)> openUrl;
    std::function<void(const QString&)> showError;

    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* EditPort = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QLabel* Status = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Opens the address with the desktop's opener; false when it cannot even start.
    bool StartBrowser(const QUrl& url);
    // The status line: no browser could open the address.
    void NoBrowser(const QUrl& url);
    // Starts or stops the server as Active and Port say; the reason when it cannot start.
    QString ApplyServerState();
    void ShowState();

    TShellHost& host_;
    web::TGuiCaller caller_;
    web::TSessionStore sessions_;
    web::TLoginThrottle logins_;
    QTimer* loginReports_ = nullptr;
    web::TWebGui gui_;
    web::TWebHandler handler_;
    web::THttpServer server_;
};

class TWebWindowPart final : public TWebPart {
public:
    ~TWebWindowPart() override;
    void Attach(TShellHost& host);
    void ShowWebSettings() override;
    TWebForm* Form() const { return form_.get(); }

private:
    // Parented to the main window, which may free it first.
    QPointer<TWebForm> form_;
};

} // namespace kalvero
