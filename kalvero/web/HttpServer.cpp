#include "kalvero/web/HttpServer.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <httplib.h>

namespace kalvero::web {

namespace {

std::string Decode(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::string CookieValue(const std::string& header, std::string_view name)
{
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string::npos)
            end = header.size();
        std::string_view item(header.data() + pos, end - pos);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        if (item.size() > name.size() && item.substr(0, name.size()) == name && item[name.size()] == '=')
            return std::string(item.substr(name.size() + 1));
        pos = end + 1;
    }
    return {};
}

} // namespace

std::vector<std::string> FormLines(std::string_view encoded)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos <= encoded.size() && !encoded.empty()) {
        size_t end = encoded.find('&', pos);
        if (end == std::string_view::npos)
            end = encoded.size();
        const std::string_view field = encoded.substr(pos, end - pos);
        if (!field.empty()) {
            const size_t eq = field.find('=');
            lines.push_back(eq == std::string_view::npos ? Decode(field)
                                                         : Decode(field.substr(0, eq)) + "=" + Decode(field.substr(eq + 1)));
        }
        pos = end + 1;
    }
    return lines;
}

struct THttpServer::Impl {
    httplib::Server server;
};

THttpServer::THttpServer(std::function<TWebResponse(const TWebRequest&)> handler) : handler_(std::move(handler)) {}

THttpServer::~THttpServer() { Stop(); }

bool THttpServer::Start(uint16_t port, std::string* error)
{
    Stop();
    impl_ = std::make_unique<Impl>();
    httplib::Server& s = impl_->server;
    s.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    s.set_payload_max_length(kMaxBody);
    // A worker holding an idle connection serves nobody else, and browsers keep connections
    // open between requests and open some before they need them: with only five workers that
    // locked other browsers out for the whole idle time. So every connection carries one
    // request, and a connection that sends none in time is dropped.
    s.set_keep_alive_max_count(1);
    s.set_keep_alive_timeout(kIdleSeconds);
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        TWebRequest r;
        r.document = req.path;
        const size_t q = req.target.find('?');
        if (q != std::string::npos)
            r.parameters = FormLines(std::string_view(req.target).substr(q + 1));
        const std::string type = req.get_header_value("Content-Type");
        if (type.rfind("application/x-www-form-urlencoded", 0) == 0) {
            for (std::string& line : FormLines(req.body))
                r.parameters.push_back(std::move(line));
        } else if (!req.body.empty()) {
            r.rawBody = req.body;
        }
        r.sessionId = CookieValue(req.get_header_value("Cookie"), kCookie);
        r.remote = req.remote_addr;
        TWebResponse out = handler_(r);
        res.status = out.status;
        res.set_header("Server", "Tamsor Kalvero");
        if (!out.location.empty())
            res.set_header("Location", out.location);
        if (!out.cacheControl.empty())
            res.set_header("Cache-Control", out.cacheControl);
        if (!out.setSessionId.empty())
            res.set_header("Set-Cookie", std::string(kCookie) + "=" + out.setSessionId +
                                             "; Path=/; HttpOnly; SameSite=Strict");
        else if (out.clearSession)
            res.set_header("Set-Cookie", std::string(kCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");
        const std::string contentType = out.contentType.empty() ? "text/html; charset=ISO-8859-1" : out.contentType;
        if (!out.file.empty()) {
            auto in = std::make_shared<std::ifstream>(out.file, std::ios::binary);
            if (!*in)
                throw std::runtime_error("Cannot open file " + out.file.string());
            in->seekg(0, std::ios::end);
            const size_t size = static_cast<size_t>(in->tellg());
            in->seekg(0);
            res.set_content_provider(size, contentType, [in](size_t offset, size_t length, httplib::DataSink& sink) {
                char buf[16384];
                in->seekg(static_cast<std::streamoff>(offset));
                in->read(buf, static_cast<std::streamsize>(std::min(length, sizeof buf)));
                const auto n = in->gcount();
                if (n <= 0)
                    return false;
                sink.write(buf, static_cast<size_t>(n));
                return true;
            });
        } else if (!out.body.empty() || out.status != 403) {
            res.set_content(out.body, contentType);
        }
    };
    s.Get(".*", handle);
    s.Post(".*", handle);
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "Internal error";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        res.status = 500;
        res.set_content(what, "text/plain; charset=utf-8");
    });
    int bound = port == 0 ? s.bind_to_any_port("0.0.0.0") : (s.bind_to_port("0.0.0.0", port) ? port : -1);
    if (bound <= 0) {
        if (error)
            *error = "Cannot listen on port " + std::to_string(port) + ": " + std::strerror(errno);
        impl_.reset();
        return false;
    }
    port_ = static_cast<uint16_t>(bound);
    running_ = true;
    listenEnded_ = false;
    thread_ = std::thread([this] {
        impl_->server.listen_after_bind();
        listenEnded_ = true;
    });
    return true;
}

void THttpServer::Stop()
{
    // A stop that comes before the listening loop has started is lost (the loop would then wait
    // in accept for ever): repeat it until the loop has ended.
    if (impl_ && thread_.joinable()) {
        while (!listenEnded_) {
            impl_->server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (thread_.joinable())
        thread_.join();
    impl_.reset();
    running_ = false;
}

} // namespace kalvero::web
