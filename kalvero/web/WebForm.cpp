#include "kalvero/web/WebForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include "kalvero/frame/HelpTopic.h"
#include "kalvero/frame/ShellServices.h"
#include "kalvero/frame/Settings.h"
#include "platform/datetime/Clock.h"
#include "platform/ini/IniFile.h"

Q_LOGGING_CATEGORY(lcWeb, "kalvero.web")

namespace kalvero {

namespace {

constexpr const char* kSection = "WebSvr";
// Event number of refused web logins in the Events table.
constexpr int kEventWebLoginFailed = 3;
// How often ended minutes of failed logins are looked for.
constexpr int kLoginReportPeriodMs = 5000;

std::optional<int> WholeNumber(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

int ClampSide(int v, int fallback) { return v >= 1 && v <= TWebForm::kMaxImageSide ? v : fallback; }

web::TWebGuiSources SourcesOf(TShellHost& host, TWebForm& form)
{
    web::TWebGuiSources s;
    s.area = [&host] { return host.WindowArea(); };
    s.users = [&host] { return host.UsersList(); };
    s.system = [&host] { return &host.System(); };
    s.imageSize = [&form] { return QSize(form.Width, form.Height); };
    return s;
}

const platform::Clock& ClockOf(TShellHost& host)
{
    return host.Environment().clock ? *host.Environment().clock : platform::systemClock();
}

// The status line when no browser starts: the address on a line of its own.
QString NoBrowserText(const QUrl& url)
{
    return QString::fromUtf8("Nie można uruchomić przeglądarki.\nAdres: %1").arg(url.toString());
}

} // namespace

TWebForm::TWebForm(TShellHost& host, QWidget* parent)
    : QDialog(parent), host_(host), sessions_(ClockOf(host)), logins_(ClockOf(host)),
      gui_(caller_, SourcesOf(host, *this)),
      handler_(gui_, sessions_, logins_,
               std::filesystem::path(QDir(host.ProgramFolder()).filePath(QStringLiteral("HTML1")).toStdString())),
      server_([this](const web::TWebRequest& r) { return handler_.Handle(r); },
              [this](const web::TWebRequest& r) { return handler_.ChecksPassword(r); })
{
    setWindowTitle(QStringLiteral("Serwer www"));
    setObjectName(QStringLiteral("WebForm"));
    SetWindowHelp(this, kHelpWebSettings);
    CheckBox1 = new QCheckBox(QStringLiteral("Aktywny"), this);
    EditPort = new QLineEdit(this);
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Button1 = new QPushButton(QString::fromUtf8("Przeglądarka"), this);
    Button2 = new QPushButton(QStringLiteral("Zastosuj"), this);
    Button3 = new QPushButton(QStringLiteral("Zamknij"), this);
    Status = new QLabel(this);
    // Two lines at most, each whole: an address is never broken inside. The widest is the
    // address of the highest port; the dialog keeps the room from the start.
    const QFontMetrics fm(Status->font());
    Status->setMinimumSize(
        std::max({fm.horizontalAdvance(NoBrowserText(QUrl(QStringLiteral("http://127.0.0.1:65535/"))).section('\n', 1)),
                  fm.horizontalAdvance(NoBrowserText(QUrl()).section('\n', 0, 0)),
                  fm.horizontalAdvance(QString::fromUtf8("Serwer działa na porcie 65535"))}),
        fm.lineSpacing() + fm.height());
    auto* form = new QFormLayout;
    form->addRow(CheckBox1);
    form->addRow(QStringLiteral("Port http"), EditPort);
    form->addRow(QString::fromUtf8("Szerokość"), Edit1);
    form->addRow(QString::fromUtf8("Wysokość"), Edit2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Status);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    openUrl = [this](const QUrl& url) { return StartBrowser(url); };
    showError = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };

    platform::IniFile& ini = host_.SettingsFile();
    Active = ini.readBool(kSection, "Active", Active);
    Port = ini.readInteger(kSection, "Port", Port);
    Width = ClampSide(ini.readInteger(kSection, "Width", Width), 900);
    Height = ClampSide(ini.readInteger(kSection, "Height", Height), 600);
    // The server listens on the low 16 bits of the stored port.
    // A second start finds the port taken: said where the user looks, not only in the log.
    if (const QString error = ApplyServerState(); !error.isEmpty())
        host_.ReportProblem(error);
    loginReports_ = new QTimer(this);
    connect(loginReports_, &QTimer::timeout, this, [this] { LogFailedLogins(); });
    loginReports_->start(kLoginReportPeriodMs);
    // Stopped while the windows and the event log still exist: no request may wait for a
    // window being freed, and the last failed logins are logged before the end event.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        StopServer();
        LogFailedLogins(true);
    });
}

TWebForm::~TWebForm()
{
    // For good: the server's destructor waits for a handler call in progress, which must not
    // wait for this thread in turn.
    server_.Stop();
    caller_.Cancel();
}

void TWebForm::StopServer()
{
    // Stopped first, so that the answers of the workers released next are dropped: a picture
    // cut off gets no answer rather than an empty one.
    server_.Stop();
    caller_.Cancel();
    caller_.Resume();
}

void TWebForm::LogFailedLogins(bool all)
{
    for (const web::TLoginThrottle::Report& r : logins_.TakeReports(all))
        host_.LogEvent(kEventWebLoginFailed, r.user,
                       "Nieudane logowania www: " + std::to_string(r.failures) + " (" + r.address + ")");
}

QString TWebForm::ApplyServerState()
{
    const uint16_t port = static_cast<uint16_t>(Port & 0xFFFF);
    if (!Active || (server_.Running() && server_.Port() != port))
        StopServer();
    QString error;
    if (Active && !server_.Running()) {
        std::string why;
        if (port == 0 || !server_.Start(port, &why)) {
            error = QString::fromUtf8("Serwer www nie działa: nie można otworzyć portu %1").arg(port);
            if (!why.empty())
                qCWarning(lcWeb) << why.c_str();
        }
    }
    ShowState();
    return error;
}

void TWebForm::ShowState()
{
    Status->setText(server_.Running() ? QString::fromUtf8("Serwer działa na porcie %1").arg(server_.Port())
                                      : QString::fromUtf8("Serwer zatrzymany"));
}

void TWebForm::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
}

void TWebForm::FormShow()
{
    CheckBox1->setChecked(Active);
    EditPort->setText(QString::number(Port));
    Edit1->setText(QString::number(Width));
    Edit2->setText(QString::number(Height));
    ShowState();
}

bool TWebForm::Button2Click()
{
    const std::optional<int> port = WholeNumber(EditPort->text());
    if (!port || *port < 1 || *port > 65535) {
        showError(QStringLiteral("'%1' nie jest numerem portu (1 do 65535)").arg(EditPort->text()));
        return false;
    }
    const int width = WholeNumber(Edit1->text()).value_or(800);
    const int height = WholeNumber(Edit2->text()).value_or(600);
    if (width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide) {
        showError(QString::fromUtf8("Szerokość i wysokość: od 1 do %1").arg(kMaxImageSide));
        return false;
    }
    Width = width;
    Height = height;
    Port = *port;
    Active = CheckBox1->isChecked();
    platform::IniFile& ini = host_.SettingsFile();
    ini.writeBool(kSection, "Active", Active);
    ini.writeInteger(kSection, "Port", Port);
    ini.writeInteger(kSection, "Width", Width);
    ini.writeInteger(kSection, "Height", Height);
    // A file that cannot be written keeps its old settings; what was typed still applies to
    // the running server and stays in the fields, so the user may mend the file and apply again.
    QStringList errors;
    const QString path = QDir(host_.ProgramFolder()).filePath(QString::fromLatin1(kSettingsFileName));
    std::string why;
    if (!ini.save(std::filesystem::path(path.toStdString()), &why))
        errors << QString::fromUtf8("Nie można zapisać pliku ustawień %1: %2")
                      .arg(QDir::toNativeSeparators(path), QString::fromStdString(why));
    if (const QString error = ApplyServerState(); !error.isEmpty())
        errors << error;
    if (errors.isEmpty())
        return true;
    const QString text = errors.join('\n');
    qCWarning(lcWeb).noquote() << text;
    showError(text);
    return false;
}

QUrl TWebForm::BrowserUrl() const
{
    const int port = server_.Running() ? server_.Port() : (Port & 0xFFFF);
    return QUrl(port == 80 ? QStringLiteral("http://127.0.0.1/") : QStringLiteral("http://127.0.0.1:%1/").arg(port));
}

void TWebForm::Button1Click()
{
    const QUrl url = BrowserUrl();
    if (!openUrl(url))
        NoBrowser(url);
}

void TWebForm::NoBrowser(const QUrl& url) { Status->setText(NoBrowserText(url)); }

bool TWebForm::StartBrowser(const QUrl& url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // The opener ends with an error when no browser would run (none installed, or one that
    // refuses to run as root); it is watched so that the dialog can say so.
    auto* p = new QProcess(this);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(p, &QProcess::finished, this, [this, p, url](int code, QProcess::ExitStatus status) {
        if (code != 0 || status != QProcess::NormalExit)
            NoBrowser(url);
        p->deleteLater();
    });
    connect(p, &QProcess::errorOccurred, this, [this, p, url](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            NoBrowser(url);
            p->deleteLater();
        }
    });
    p->start(opener, {url.toString()});
    return true;
}

TWebWindowPart::~TWebWindowPart() { delete form_.data(); }

void TWebWindowPart::Attach(TShellHost& host) { form_ = new TWebForm(host, host.HostWindow()); }

void TWebWindowPart::ShowWebSettings()
{
    if (form_)
        form_->exec();
}

} // namespace kalvero
